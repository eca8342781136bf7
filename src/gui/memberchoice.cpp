/*
 * Builds and reads the member chooser. The choices put this computer's member first; filling
 * rebuilds the items only when they differ and then picks that member; reading turns the unset
 * entry into an empty name.
 */
#include "gui/memberchoice.h"

#include "ledger/members.h"

#include <QComboBox>

QStringList memberChoices(const platform::Database* ledger)
{
    QStringList names = ledger ? members::names(*ledger) : QStringList();
    const QString own = members::ownMember();
    // removeOne is true only when the own member is listed; then it moves to the front. Otherwise
    // the list is left as it is, and the own member is not added.
    if (names.removeOne(own))
        names.prepend(own);
    return names;
}

void fillMemberChoice(QComboBox* box, const platform::Database* ledger)
{
    const QStringList choices = memberChoices(ledger) << members::unsetText();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    // The items are rebuilt only when they differ from the choices; either way the own member is
    // chosen afterwards.
    if (items != choices) {
        box->clear();
        box->addItems(choices);
    }
    chooseOwnMember(box);
}

void chooseOwnMember(QComboBox* box)
{
    const int own = box->findText(members::ownMember());
    // When the own member is not listed, the unset entry is chosen; if that is missing too, index
    // -1 leaves nothing chosen.
    box->setCurrentIndex(own >= 0 ? own : box->findText(members::unsetText()));
}

QString chosenMember(const QComboBox* box)
{
    const QString text = box->currentText();
    return text == members::unsetText() ? QString() : text;
}
