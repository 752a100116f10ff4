/*
 * Rewrites Jet-style SQL text in one pass and leaves quoted names, literals and comments as they
 * are. Translate copies single-quoted literals, bracketed or backticked names and comments
 * verbatim. It turns double-quoted texts into single-quoted ones, #...# date literals into their
 * TDateTime numbers, and bare true and false into 1 and 0. ParseDateLiteral is public as well and
 * reads a date, a time or both through ParseDate and ParseTime, which share ReadNumber and Trim.
 */
#include "JetSql.h"

#include <charconv>
#include <cmath>
#include <strings.h>

#include "DB.h"
#include "SysUtils.h"

namespace JetSql {
namespace {

// Bytes from 0x80 up count as name characters, so non-ASCII names stay one token; '$' may occur
// inside a name but cannot start one.
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }

// An all-blank string gives ""; otherwise the text from the first to the last non-blank, e.g. " a
// b\n" gives "a b".
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Reads 1..maxDigits digits at s[i].
bool ReadNumber(const std::string& s, std::size_t& i, int maxDigits, int& value, int& digits) {
    value = 0;
    digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Fails as soon as a digit beyond maxDigits is seen: "123" with maxDigits 2 is rejected,
        // not read as 12.
        if (++digits > maxDigits) return false;
        value = value * 10 + (s[i] - '0');
        ++i;
    }
    // No digit at all also fails, e.g. ":30".
    return digits > 0;
}

// Accepts h:mm or h:mm:ss with one or two digits per part, optionally followed by blanks and AM or
// PM; anything else fails.
bool ParseTime(const std::string& s, double& value) {
    std::size_t i = 0;
    int h = 0, n = 0, sec = 0, d = 0;
    if (!ReadNumber(s, i, 2, h, d) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!ReadNumber(s, i, 2, n, d)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!ReadNumber(s, i, 2, sec, d)) return false;
    }
    std::string rest = Trim(s.substr(i));
    if (!rest.empty()) {
        bool pm = strcasecmp(rest.c_str(), "PM") == 0;
        if (!pm && strcasecmp(rest.c_str(), "AM") != 0) return false;
        if (h < 1 || h > 12) return false;
        // 12 AM becomes 0 and 12 PM stays 12 (12 % 12 = 0, plus 12); 3 PM becomes 15.
        h = h % 12 + (pm ? 12 : 0);
    }
    TDateTime t;
    if (!SysUtils::TryEncodeTime(static_cast<Word>(h), static_cast<Word>(n), static_cast<Word>(sec), 0, t))
        return false;
    value = t.Val;
    return true;
}

// A four-digit first part means year/month/day, otherwise month/day/year; the separator may be '/'
// or '-' but must be the same twice: "3/5/07" is 5 March 2007, "2007-03-05" the same day.
bool ParseDate(const std::string& s, double& value) {
    std::size_t i = 0;
    int a = 0, b = 0, c = 0, da = 0, db = 0, dc = 0;
    if (!ReadNumber(s, i, 4, a, da) || i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
    char sep = s[i++];
    if (!ReadNumber(s, i, 2, b, db) || i >= s.size() || s[i] != sep) return false;
    ++i;
    // The date must use up the whole string.
    if (!ReadNumber(s, i, 4, c, dc) || i != s.size()) return false;
    int y, m, d, yd;
    if (da == 4) {
        y = a;
        m = b;
        d = c;
        yd = 4;
        // With the year first, the day may have at most two digits.
        if (dc > 2) return false;
    } else {
        m = a;
        d = b;
        y = c;
        yd = dc;
        if (da > 2) return false;
    }
    // Two-digit years as Jet reads them: 00-29 this century, 30-99 the last.
    if (yd <= 2) y += y < 30 ? 2000 : 1900;
    TDateTime t;
    if (!SysUtils::TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), t)) return false;
    value = t.Val;
    return true;
}

// The shortest text that reads back as the same double; a negative value is put in parentheses so
// a minus sign before it cannot form "--", which would start a comment.
std::string NumberText(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, p);
    return v < 0 ? "(" + s + ")" : s;
}

} // namespace

bool ParseDateLiteral(const std::string& text, double& value) {
    std::string s = Trim(text);
    if (s.empty()) return false;
    std::size_t blank = s.find_first_of(" \t");
    std::string first = s.substr(0, blank);
    // A colon in the first word means a time without a date.
    if (first.find(':') != std::string::npos) return ParseTime(s, value);
    double date = 0, time = 0;
    if (!ParseDate(first, date)) return false;
    if (blank != std::string::npos && !ParseTime(Trim(s.substr(blank)), time)) return false;
    // A TDateTime before its zero day carries the time with a negative sign: date -1 and time 0.25
    // give -1.25.
    value = date < 0 ? date - time : date + time;
    return true;
}

std::string Translate(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    const std::size_t n = sql.size();
    std::size_t i = 0;
    // Appends sql from i up to end and moves i to end.
    auto copyUntil = [&](std::size_t end) {
        out.append(sql, i, end - i);
        i = end;
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == '\'') {
            // '' inside a literal is a quote, not its end.
            std::size_t j = i + 1;
            while (j < n) {
                if (sql[j] == '\'') {
                    if (j + 1 < n && sql[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A literal without its closing quote is copied to the end of the text.
            copyUntil(j < n ? j + 1 : n);
        } else if (c == '"') {
            // The double-quoted text becomes a single-quoted literal: "" inside turns into one "
            // and each ' is doubled, so "it's" becomes 'it''s'.
            std::string text;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql[j] == '"') {
                    if (j + 1 < n && sql[j + 1] == '"') {
                        text += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (sql[j] == '\'') text += '\'';
                text += sql[j++];
            }
            // An unclosed double quote is copied as it stands, and the rest of the text goes with
            // it.
            if (!closed) {
                copyUntil(n);
                break;
            }
            out += '\'';
            out += text;
            out += '\'';
            i = j + 1;
        } else if (c == '[' || c == '`') {
            // A bracketed or backticked name is copied untouched; without its closing mark it runs
            // to the end.
            std::size_t j = sql.find(c == '[' ? ']' : '`', i + 1);
            copyUntil(j == std::string::npos ? n : j + 1);
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The line comment stops before its newline, which the next turn copies.
            std::size_t j = sql.find('\n', i);
            copyUntil(j == std::string::npos ? n : j);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            std::size_t j = sql.find("*/", i + 2);
            copyUntil(j == std::string::npos ? n : j + 2);
        } else if (c == '#') {
            std::size_t j = sql.find('#', i + 1);
            double value = 0;
            // Without a closing # or with content ParseDateLiteral rejects, an EDatabaseError
            // names the literal.
            if (j == std::string::npos || !ParseDateLiteral(sql.substr(i + 1, j - i - 1), value))
                throw EDatabaseError("Syntaxfehler im Datum im Abfrageausdruck '" +
                                     sql.substr(i, j == std::string::npos ? n - i : j - i + 1) + "'.");
            // Blanks keep the number from merging with a name character before it, or with a name
            // or '.' after it.
            if (!out.empty() && IsIdentChar(static_cast<unsigned char>(out.back()))) out += ' ';
            out += NumberText(value);
            i = j + 1;
            if (i < n && (IsIdentChar(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) out += ' ';
        } else if (IsIdentStart(c)) {
            std::size_t j = i;
            while (j < n && IsIdentChar(static_cast<unsigned char>(sql[j]))) ++j;
            // A name after a dot, such as t.true, is a column and not a Boolean; longer names like
            // trueValue fail the length test.
            bool qualified = !out.empty() && out.back() == '.';
            std::size_t len = j - i;
            if (!qualified && len == 4 && strncasecmp(sql.data() + i, "true", 4) == 0) {
                out += '1';
                i = j;
            } else if (!qualified && len == 5 && strncasecmp(sql.data() + i, "false", 5) == 0) {
                out += '0';
                i = j;
            } else {
                copyUntil(j);
            }
        } else if (std::isdigit(c)) {
            // A number with its exponent or a trailing name part stays one token. An exponent's sign
            // is one only before its digits: "1e--" is the number "1e" and a comment.
            std::size_t j = i;
            while (j < n && (IsIdentChar(static_cast<unsigned char>(sql[j])) || sql[j] == '.' ||
                             ((sql[j] == '+' || sql[j] == '-') && (sql[j - 1] == 'e' || sql[j - 1] == 'E') &&
                              j + 1 < n && std::isdigit(static_cast<unsigned char>(sql[j + 1])))))
                ++j;
            // Copying the whole token keeps names that begin with a digit, such as 1true, from
            // being split.
            copyUntil(j);
        } else {
            // Any other character is copied on its own.
            out += sql[i++];
        }
    }
    return out;
}

} // namespace JetSql
