/*
 * Keeps an error's message together with its UTF-8 bytes. Error-box text gets a closing period
 * when its last character lies above '.'.
 */
#include "platform/core/errors.h"

#include <utility>

namespace platform {

Error::Error(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

} // namespace platform
