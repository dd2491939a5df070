// The texts of the main window that every desktop program shows.
#pragma once

#include <array>
#include <string_view>

namespace tarnwick {

// Text-file value merge.
inline constexpr std::u16string_view kMainCaption = u"文本文件数值合并";

// Drag in the files to merge; their format must be a section line and key
// lines with a number. Shown in the memo before the first log line.
inline constexpr std::array<std::u16string_view, 4> kInstructionLines = {
    u"拖入需要合并的文件", u"注意文件格式必须是", u"[XXX]", u"XXX=数值"};

}  // namespace tarnwick
