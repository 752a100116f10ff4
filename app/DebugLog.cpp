#include "DebugLog.h"

namespace {
// Causes remembered at most; a log that meets more of them starts remembering anew.
constexpr std::size_t kMaxCauses = 256;
} // namespace

AnsiString TDebugLog::CauseOf(const AnsiString& Text) {
    const std::size_t line = Text.find('\n');
    const AnsiString first = line == AnsiString::npos ? Text : Text.substr(0, line);
    const std::size_t colon = first.find(": "), arrow = first.find(" -> ");
    const std::size_t end = std::min(colon, arrow);
    return end == AnsiString::npos ? first : first.substr(0, end);
}

void TDebugLog::Write(const AnsiString& FileName, const AnsiString& Text) { Write(FileName, CauseOf(Text), Text); }

void TDebugLog::Write(const AnsiString& FileName, const AnsiString& Cause, const AnsiString& Text) {
    if (Text.empty()) return;
    const AnsiString line = Text.back() == '\n' ? Text : Text + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    const auto known = last_.find(Cause);
    if (known != last_.end() && known->second == line) return;
    if (known == last_.end() && last_.size() >= kMaxCauses) last_.clear();
    last_[Cause] = line;
    // The first write of a run empties the log, whether or not it opens. The log is the user's
    // alone: a link or another user's file in its place is left untouched.
    const bool first = first_;
    first_ = false;
    SysUtils::AppendPrivateFile(FileName, line, first);
}
