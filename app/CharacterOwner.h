#pragma once
// What the speaking character needs of the window that owns it.
#include "Classes.h"
#include "Types.h"

// Its log, its folder and the work area; the character itself, and what its server reports of it,
// stay the character's own.
class ICharacterOwner {
public:
    virtual ~ICharacterOwner() = default;
    virtual void WriteDebugLog(const AnsiString& Text) = 0;
    virtual AnsiString ExeDir() const = 0;
    // The window that owns what the speech check shows.
    virtual TComponent* CharacterOwnerWindow() = 0;
    // The work area read at start (empty before).
    virtual TRect CharacterWorkArea() = 0;
    // Runs the appointments' announcement on the main thread soon (TreadSyncTimer1).
    virtual void StartAnnouncementTimer() = 0;
    // The page builder's announcement is wanted (it then hands over the appointments' text).
    virtual void SetAnnouncePending(bool Value) = 0;
    // A problem the user is told of beside the page, without holding anything up.
    virtual void ReportProblem(const AnsiString& Text) = 0;
};
