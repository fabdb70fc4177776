#pragma once

#include "core/db/vekerror.h"

#include <QString>

namespace vek {

// The caption of the client's boxes: "Vekora客户端".
QString applicationTitle();

// The application's default error box: the error's text, captioned with the application title.
void showDefaultError(const QString& text);

// Runs a slot's work and shows an error it lets through in the default error box, at the slot's own
// boundary: Qt lets no exception cross its event loop.
template <class Work>
void atSlotBoundary(Work&& work)
{
    try {
        work();
    } catch (const VekError& e) {
        showDefaultError(e.message());
    }
}

struct SignInResult;
// What an attendance sign-in had to say: its message, or an error in the application's error box.
void showSignIn(const SignInResult& result);

} // namespace vek
