#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace platform {
class Database;
}

// The family's members as a chooser offers them: this computer's own member first, then the
// others in the family's order.
QStringList memberChoices(const platform::Database* ledger);

// Fills the record editor's add tab chooser: the members as above, then "(未指定)"; this
// computer's member (or "(未指定)") is chosen.
void fillMemberChoice(QComboBox* box, const platform::Database* ledger);

// Chooses this computer's member, or "(未指定)" when it has none.
void chooseOwnMember(QComboBox* box);

// The member the chooser stands for: empty for "(未指定)".
QString chosenMember(const QComboBox* box);
