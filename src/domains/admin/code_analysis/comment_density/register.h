#pragma once
// The comment-density commands: the analyses of files and folders, the
// default configuration, the supported file types, the export of a result
// and the project root. Failures are answered in the JSON form that
// models/analysis_error.h describes.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::comment_density {

void register_comment_density_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::comment_density
