/*
 * Sets the application's look, then builds the session and each window in a fixed order,
 * publishing each window through its global pointer before its create handler runs under
 * platform::runGuarded; the destructor releases them in reverse order.
 */
#include "windowset.h"

#include "DataBaseUnit.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"
#include "UnitaddeditdelXMLB.h"
#include "ledgersession.h"

#include "platform/widgets/handler.h"

#include <QApplication>
#include <QFile>

void applyApplicationStyle()
{
    // "宋体" is not on this platform, and fontconfig would hand its Latin text to a wide serif face:
    // the mono CJK stand-in keeps the designed text widths.
    QFont font;
    // The families are tried in this order, and a pixel size keeps the text height the same
    // whatever the screen's DPI.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei Mono"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    QApplication::setFont(font);

    QFile style(QStringLiteral(":/style.qss"));
    // If the style resource cannot be opened, the default look stays and start-up goes on.
    if (style.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

WindowSet::WindowSet()
{
    applyApplicationStyle();
    ResetTotalsTexts();

    m_session = std::make_unique<LedgerSession>();
    m_form1 = std::make_unique<TForm1>(*m_session);
    // Each lambda reaches its window through the global, so the global must be set before the
    // call.
    Form1 = m_form1.get();
    platform::runGuarded([] { Form1->FormCreate(); });

    m_dataBase = std::make_unique<TfrmdataBase>();
    frmdataBase = m_dataBase.get();
    platform::runGuarded([] { frmdataBase->DataModuleCreate(); });

    m_form2 = std::make_unique<TForm2>();
    Form2 = m_form2.get();
    platform::runGuarded([] { Form2->FormCreate(); });

    // Form3 is built, but no create handler is called for it here.
    m_form3 = std::make_unique<TForm3>();
    Form3 = m_form3.get();

    m_form4 = std::make_unique<TForm4>();
    Form4 = m_form4.get();
    platform::runGuarded([] { Form4->FormCreate(); });
}

WindowSet::~WindowSet()
{
    // Windows are released in reverse order of creation; m_session is left to member destruction,
    // which runs after this body, so it outlives them.
    m_form4.reset();
    m_form3.reset();
    m_form2.reset();
    m_dataBase.reset();
    m_form1.reset();
    ResetTotalsTexts();
}

bool WindowSet::terminateRequested() const
{
    return m_form1->terminateRequested();
}
