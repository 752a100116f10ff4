/*
 * Holds the text routines for mini-HTML. RemoveTags strips tags, and Fold changes case without
 * changing length, so positions found in folded text still index the original. HiLight chains
 * StripTags, FindTextPos and TextPosToHTMLPos to map each match in the visible text back to
 * offsets in the markup, then inserts the tags.
 */
#include "HTMLabel.h"

#include <vector>

#include "SysUtils.h"

namespace {

// Removes tags; with Breaks, BR and HR tags become line breaks.
AnsiString RemoveTags(const AnsiString& html, bool breaks) {
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            out += html[i++];
            continue;
        }
        const std::size_t close = html.find('>', i);
        // A "<" with no ">" after it, and everything that follows it, stays in the output as text.
        if (close == std::string::npos) {
            out.append(html, i, std::string::npos);
            break;
        }
        if (breaks) {
            // The whole tag is compared, so "<br>" becomes a break but "<br/>" or "<BR >" do not.
            const std::string tag = SysUtils::UpperCase(html.substr(i, close - i + 1));
            if (tag == "<BR>" || tag == "<HR>") out += "\r\n";
        }
        i = close + 1;
    }
    return out;
}

// Case folding for searches; it keeps byte positions, so only ASCII letters fold when a wider
// fold would change lengths.
std::string Fold(const std::string& s) {
    std::string f = SysUtils::AnsiUpperCase(s);
    // If folding the whole text changes its length, only ASCII letters are folded.
    return f.size() == s.size() ? f : SysUtils::UpperCase(s);
}

} // namespace

AnsiString HTMLStrip(const AnsiString& Html) { return RemoveTags(Html, true); }

AnsiString StripTags(const AnsiString& Html) { return RemoveTags(Html, false); }

int TextPosToHTMLPos(const AnsiString& Html, int TextPos) {
    int visible = 0;
    bool inTag = false;
    for (std::size_t i = 0; i < Html.size(); ++i) {
        const char c = Html[i];
        if (inTag) {
            if (c == '>') inTag = false;
            continue;
        }
        // A "<" starts a tag only when some ">" follows, matching RemoveTags.
        if (c == '<' && Html.find('>', i) != std::string::npos) {
            inTag = true;
            continue;
        }
        // For example, "<b>ab</b>" with TextPos 2 returns 5, the index of "b".
        if (visible + 1 == TextPos) return static_cast<int>(i) + 1;
        ++visible;
    }
    return visible + 1 == TextPos ? static_cast<int>(Html.size()) + 1 : 0;
}

int FindTextPos(const AnsiString& Pattern, const AnsiString& Text, int Start, int& Position, bool CaseSensitive) {
    Position = 0;
    if (Pattern.empty() || Start < 0 || static_cast<std::size_t>(Start) > Text.size()) return 0;
    const std::string hay = CaseSensitive ? Text : Fold(Text);
    const std::string needle = CaseSensitive ? Pattern : Fold(Pattern);
    // Start is a 0-based offset, so the search skips the first Start characters.
    const std::size_t p = hay.find(needle, static_cast<std::size_t>(Start));
    if (p != std::string::npos) Position = static_cast<int>(p) + 1;
    return Position;
}

void HiLight(const AnsiString& Html, const AnsiString& Pattern, const AnsiString& Tag, AnsiString& Result,
             bool CaseSensitive) {
    Result = Html;
    if (Pattern.empty()) return;
    const std::string visible = StripTags(Html);
    struct Insert {
        int at;
        std::string text;
    };
    std::vector<Insert> inserts;
    int start = 0, pos = 0;
    const int len = static_cast<int>(Pattern.size());
    while (FindTextPos(Pattern, visible, start, pos, CaseSensitive) > 0) {
        const int first = TextPosToHTMLPos(Html, pos);
        const int last = TextPosToHTMLPos(Html, pos + len - 1);
        // A match that cannot be mapped into the markup ends the search.
        if (first == 0 || last == 0) break;
        inserts.push_back({first - 1, "<" + Tag + ">"});
        inserts.push_back({last, "</" + Tag + ">"}); // right after the last matched character
        // The next search starts just past the match. For example, "ab" in "abab" is found at 1,
        // then from offset 2 at 3.
        start = pos - 1 + len;
    }
    // Inserting from the end keeps the earlier offsets valid.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
        Result.insert(static_cast<std::size_t>(it->at), it->text);
}

void UnHiLight(const AnsiString& Html, const AnsiString& Tag, AnsiString& Result) {
    Result = SysUtils::StringReplace(Html, "<" + Tag + ">", "", SysUtils::rfReplaceAll | SysUtils::rfIgnoreCase);
    Result = SysUtils::StringReplace(Result, "</" + Tag + ">", "", SysUtils::rfReplaceAll | SysUtils::rfIgnoreCase);
}
