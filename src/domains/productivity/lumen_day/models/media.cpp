/*
 * Checks image uploads by size and declared type, and supplies the fixed list of timer sounds.
 */
#include "domains/productivity/lumen_day/models/media.h"

namespace halvo::lumen_day {

// An exact match: "image/PNG" or a type followed by parameters is refused.
bool is_accepted_image_type(std::string_view t) {
  return t == "image/png" || t == "image/jpeg" || t == "image/jpg" || t == "image/gif" || t == "image/webp";
}

Status check_image_upload(std::uint64_t size, std::string_view mime_type) {
  // Exactly 10485760 bytes still passes; one more fails, whatever the type.
  if (size > kMaxImageBytes) return fail("File size exceeds 10MB limit");
  if (!is_accepted_image_type(mime_type)) return fail("Unsupported file format");
  return {};
}

std::vector<TimerSound> timer_sounds() {
  // Each row gives name, length in seconds and validity, in member order.
  return {{"Bell", 2.0, true}, {"Chime", 3.0, true}, {"Gong", 5.0, true}, {"Nature", 4.0, true}};
}

}  // namespace halvo::lumen_day

HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::VisualizationData);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::ExerciseVideoData);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::ExerciseVideoResponse);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::UploadVisualizationRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::FileValidationResult);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::TimerSound);
