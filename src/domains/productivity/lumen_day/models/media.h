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

template <>
struct halvo::json::Record<halvo::lumen_day::VisualizationData> {
  using T = halvo::lumen_day::VisualizationData;
  static constexpr std::string_view name = "VisualizationData";
  static constexpr auto fields = std::make_tuple(field("image_data", &T::image_data), field("file_name", &T::file_name),
                                                 field("file_size", &T::file_size), field("mime_type", &T::mime_type));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::VisualizationData);

template <>
struct halvo::json::Record<halvo::lumen_day::ExerciseVideoData> {
  using T = halvo::lumen_day::ExerciseVideoData;
  static constexpr std::string_view name = "ExerciseVideoData";
  static constexpr auto fields = std::make_tuple(field("videoUrl", &T::video_url));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::ExerciseVideoData);

template <>
struct halvo::json::Record<halvo::lumen_day::ExerciseVideoResponse> {
  using T = halvo::lumen_day::ExerciseVideoResponse;
  static constexpr std::string_view name = "ExerciseVideoResponse";
  static constexpr auto fields = std::make_tuple(field("video_url", &T::video_url));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::ExerciseVideoResponse);

template <>
struct halvo::json::Record<halvo::lumen_day::UploadVisualizationRequest> {
  using T = halvo::lumen_day::UploadVisualizationRequest;
  static constexpr std::string_view name = "UploadVisualizationRequest";
  static constexpr auto fields = std::make_tuple(field("file_path", &T::file_path));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::UploadVisualizationRequest);

template <>
struct halvo::json::Record<halvo::lumen_day::FileValidationResult> {
  using T = halvo::lumen_day::FileValidationResult;
  static constexpr std::string_view name = "FileValidationResult";
  static constexpr auto fields = std::make_tuple(field("name", &T::name), field("size", &T::size),
                                                 field("mime_type", &T::mime_type), field("is_valid", &T::is_valid));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::FileValidationResult);

template <>
struct halvo::json::Record<halvo::lumen_day::TimerSound> {
  using T = halvo::lumen_day::TimerSound;
  static constexpr std::string_view name = "TimerSound";
  static constexpr auto fields = std::make_tuple(field("name", &T::name),
                                                 field("duration_seconds", &T::duration_seconds),
                                                 field("is_valid", &T::is_valid));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::TimerSound);
