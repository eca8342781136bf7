// A Qt generic plugin for the package test: loaded into the real, unpacked program through
// QT_QPA_GENERIC_PLUGINS, it waits for the main window and prints what the window shows (the
// about page's folder line as a screen reader reads it), then ends the event loop.
// A message box that comes up instead is printed and answered.
#include <QAccessible>
#include <QApplication>
#include <QGenericPlugin>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kPollMs = 100;

QString accessibleText(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

void printLine(const QString& kind, const QString& text)
{
    std::printf("%s: %s\n", qPrintable(kind), text.toUtf8().constData());
    std::fflush(stdout);
}

// True once the main window has been read.
bool readMainWindow()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        printLine(QStringLiteral("box"), box->text());
        box->accept();
        return false;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QStringLiteral("TForm1") || !window->isVisible())
            continue;
        printLine(QStringLiteral("title"), window->windowTitle());
        if (auto* bar = window->findChild<QStatusBar*>()) {
            for (QLabel* panel : bar->findChildren<QLabel*>())
                printLine(QStringLiteral("panel"), panel->text());
        }
        if (auto* line = window->findChild<QLabel*>(QStringLiteral("LabelDataFolder")))
            printLine(QStringLiteral("about"), accessibleText(line));
        return true;
    }
    return false;
}

} // namespace

class ProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QStringLiteral("kestrilanprobe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        auto* timer = new QTimer;
        timer->setInterval(kPollMs);
        connect(timer, &QTimer::timeout, timer, [timer] {
            if (!readMainWindow())
                return;
            timer->stop();
            // Ends the run without the close confirmation a closed window would ask.
            QCoreApplication::exit(0);
        });
        timer->start();
        return timer;
    }
};

#include "probeplugin.moc"
