#pragma once

#include <QString>

// The user who logged in. The login fills it; the main window and every
// window that acts for the user are handed it and read it from there. What
// the user may do is asked of rights/UserRights.
struct UserSession {
    // UserId of the logged-in user; empty before the login.
    QString userId;
};
