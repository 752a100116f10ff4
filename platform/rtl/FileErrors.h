#pragma once
// Why a file could not be written or read, as the system said it: the error number kept with the
// failure, German words for the user, and whether the cause may pass by itself.
#include "SysUtils.h"

namespace SysUtils {

// Raised by the file functions where a call of the system failed; the message is German and names
// the file as it is on disk.
class EFileError : public EInOutError {
public:
    EFileError(const AnsiString& AMessage, int AErrorCode) : EInOutError(AMessage), ErrorCode(AErrorCode) {}
    int ErrorCode; // errno
};

// The reason in German words ("auf dem Datenträger ist kein Platz mehr frei").
AnsiString FileErrorText(int Error);
// The disk does not take a file just now, for a reason that may pass (no room left, a read-only
// mount, a folder without the right to write, a folder not there): worth trying again later.
bool DiskRefuses(int Error);

} // namespace SysUtils
