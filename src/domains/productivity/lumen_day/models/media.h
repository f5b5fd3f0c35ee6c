#pragma once
// The media records of the routine screens: the visualisation image and the
// exercise video kept in the secure storage, the upload request, the file
// check's answer and the timer sounds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"

namespace halvo::lumen_day {

struct VisualizationData {
  std::string image_data;
  std::string file_name;
  std::uint64_t file_size = 0;
  std::string mime_type;
};

// Read and stored under "videoUrl"; answered under "video_url".
struct ExerciseVideoData {
  std::string video_url;
};
struct ExerciseVideoResponse {
  std::string video_url;
};

struct UploadVisualizationRequest {
  std::string file_path;
};

struct FileValidationResult {
  std::string name;
  std::uint64_t size = 0;
  std::string mime_type;
  bool is_valid = false;
};

struct TimerSound {
  std::string name;
  std::optional<double> duration_seconds;
  bool is_valid = true;
};

// An image may be used when it is at most this large and of these types.
inline constexpr std::uint64_t kMaxImageBytes = 10ull * 1024 * 1024;
bool is_accepted_image_type(std::string_view mime_type);

// The upload check: size first ("File size exceeds 10MB limit"), then the
// type ("Unsupported file format").
Status check_image_upload(std::uint64_t size, std::string_view mime_type);

// Bell, Chime, Gong, Nature.
std::vector<TimerSound> timer_sounds();

}  // namespace halvo::lumen_day

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, VisualizationData,
                            HALVO_FIELDS(image_data, file_name, file_size, mime_type));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, ExerciseVideoData, field("videoUrl", &C::video_url));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, ExerciseVideoResponse, HALVO_FIELDS(video_url));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, UploadVisualizationRequest, HALVO_FIELDS(file_path));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, FileValidationResult, HALVO_FIELDS(name, size, mime_type, is_valid));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, TimerSound, HALVO_FIELDS(name, duration_seconds, is_valid));
