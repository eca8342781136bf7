#pragma once

#include <QString>

class QCoreApplication;

namespace platform {

// Gives Qt's own texts (the file dialogs, an edit box's context menu) the user's language, from
// Qt's qtbase_<language>.qm, else Chinese (zh_CN), the language of the whole interface. The
// program's own boxes are not touched: their texts are set in full. Returns the language loaded,
// empty when no translation could be found.
QString installQtTranslation(QCoreApplication& application);

} // namespace platform
