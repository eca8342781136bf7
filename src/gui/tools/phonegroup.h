#pragma once

#include "gui/mainwindowhooks.h"

#include <QGroupBox>
#include <QHostAddress>

class LedgerService;
class PhoneServer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;

// The tab "手机记账" of the tools page: the switch "允许手机记账" (off by default) and "端口", kept
// in phone.ini beside the ledger; the home network address to serve on; while serving, the QR code
// of the page's address with a one-time pairing code, and the same address as text; the paired
// phones with "取消配对". An entry from a phone is reported in panel 4.
class PhoneGroup : public QGroupBox {
    Q_OBJECT
public:
    PhoneGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent);
    ~PhoneGroup() override;

    PhoneServer& server() const { return *m_server; }
    // The address the page is served on, "http://192.168.1.5:8421/"; empty while not serving.
    QString pageAddress() const;

    void enabledClick();
    void portEdited();
    void addressChosen();
    void newCodeClick();
    void unpairClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lists this computer's home network addresses, keeping the chosen one when it is still there.
    void fillAddresses(const QString& chosen);
    void serve();
    // Shows the state, the QR code and the address, and the paired phones, as they are now.
    void refill();
    void fillPhones();
    QHostAddress chosenAddress() const;
    void saveSettings();

    QString m_ledgerPath;
    MainWindowHooks m_hooks;
    PhoneServer* m_server;
    QCheckBox* m_enabled;
    QLineEdit* m_port;
    QComboBox* m_address;
    QLabel* m_state;
    QLabel* m_link;
    QLabel* m_qr;
    QPushButton* m_newCode;
    QTableWidget* m_phones;
    QPushButton* m_unpair;
};
