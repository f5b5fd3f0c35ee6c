#pragma once
// The media commands of the routine screens: the visualisation image and the
// exercise video kept in the secure storage (scrambled with the room's
// settings), the upload to the storage bucket, and the file tools (file
// check, image picker, data folder, timer sounds).
//
// Paths from the front end are read only inside the user's folders (home,
// Documents, roaming data), after symbolic links are resolved.
#include <string>

#include "domains/productivity/lumen_day/backend/supabase.h"
#include "domains/productivity/lumen_day/models/media.h"
#include "platform/shell/handle.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::lumen_day {

Result<std::string> save_visualization_image(const Outside& outside, shell::App&, VisualizationData data);
Result<std::string> load_visualization_image(const Outside& outside, shell::App&);
Result<std::string> delete_visualization_image(const Outside& outside, shell::App&);
Result<std::string> save_exercise_video_url(const Outside& outside, shell::App&, ExerciseVideoData data);
Result<std::string> load_exercise_video_url(const Outside& outside, shell::App&);
Result<std::string> delete_exercise_video_url(const Outside& outside, shell::App&);

Result<std::string> upload_visualization(shell::Managed<SupabaseClient> client, UploadVisualizationRequest request);
Result<std::string> delete_visualization(shell::Managed<SupabaseClient> client, std::string name);

Result<std::string> validate_file(std::string input);
Result<std::string> open_file_dialog(shell::App&);
Result<std::string> get_app_data_dir();
Result<std::string> get_available_timer_sounds();
// Nothing is played: the name is taken and dropped.
Result<std::string> play_timer_sound(std::string name);

}  // namespace halvo::lumen_day
