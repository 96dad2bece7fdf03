#pragma once
// The questions asked before media files are removed from the document or a media group is
// deleted: the question, a blank line, then what Undo can bring back.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavio {

std::string remove_media_confirmation(std::size_t files);
std::string remove_group_confirmation(std::string_view name, std::size_t files);

}  // namespace tavio
