/*
 * Supplies the caption of the client's boxes and routes messages into them: errors go to the error
 * box, and sign-in messages go to a tip.
 */
#include "errorbox.h"

#include "core/attendance.h"
#include "platform/messagebox.h"

namespace vek {

QString applicationTitle()
{
    return QStringLiteral("Vekora客户端");
}

void showDefaultError(const QString& text)
{
    platform::messageBox(text, applicationTitle(), platform::MbOk | platform::MbIconError);
}

void showSignIn(const SignInResult& result)
{
    if (result.error)
        showDefaultError(result.text);
    else
        platform::tip(result.text);
}

} // namespace vek
