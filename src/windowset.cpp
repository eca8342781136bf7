#include "windowset.h"

#include "DataBaseUnit.h"
#include "Unit1.h"
#include "Unit_mokuai.h"

#include "platform/errors.h"

#include <QApplication>
#include <QFile>

void applyApplicationStyle()
{
    // "宋体" is not on this platform, and fontconfig would hand its Latin text to a wide serif face:
    // the mono CJK stand-in keeps the designed text widths.
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei Mono"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    QApplication::setFont(font);

    QFile style(QStringLiteral(":/style.qss"));
    if (style.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

WindowSet::WindowSet()
{
    applyApplicationStyle();
    ResetTotalsTexts();

    m_form1 = std::make_unique<TForm1>();
    Form1 = m_form1.get();
    platform::runGuarded([] { Form1->FormCreate(); });

    m_dataBase = std::make_unique<TfrmdataBase>();
    frmdataBase = m_dataBase.get();
    platform::runGuarded([] { frmdataBase->DataModuleCreate(); });
}

WindowSet::~WindowSet()
{
    m_dataBase.reset();
    m_form1.reset();
    ResetTotalsTexts();
}

bool WindowSet::terminateRequested() const
{
    return m_form1->terminateRequested();
}
