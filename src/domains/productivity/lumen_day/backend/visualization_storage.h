#pragma once
// The storage bucket `visualizations` of the hosted service: objects written
// and deleted under <storage base>/storage/v1/object/visualizations/<name>,
// read publicly under .../object/public/visualizations/<name>. The storage
// base is the REST base without "/rest/v1"; a name is one percent-encoded
// path segment, so it can add no segment, query or fragment.
#include <string>
#include <string_view>

#include "domains/productivity/lumen_day/backend/supabase.h"

namespace halvo::lumen_day {

std::string visualization_object_url(const SupabaseClient& client, std::string_view name);
std::string visualization_public_url(const SupabaseClient& client, std::string_view name);

// POST of the bytes with their media type (no replace header).
// "Failed to upload visualization: <status>"
Status upload_visualization_file(const SupabaseClient& client, std::string_view name, std::string content,
                                 std::string_view mime_type);
// "Failed to delete visualization: <status>"
Status delete_visualization_object(const SupabaseClient& client, std::string_view name);

}  // namespace halvo::lumen_day
