#pragma once

#include "platform/core/textfile.h"

#include <QWidget>

#include <memory>

class QListWidget;
class QPushButton;

namespace Ui {
class TForm4;
}

// The category editor: keeps the category list of XMLB.txt and fills the record editor's two
// category boxes from it after every change.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // The designed controls, reached by the other windows and the tests through Form4.
    const std::unique_ptr<Ui::TForm4> ui;

    void FormCreate();
    void ButtonXMLBADDClick();
    void ButtonXMLBDELClick();
    void ButtoncloseformClick();

    // Appends a category to the list as "+" does, for the import's "新建类别…": written to the
    // file, then offered in the record editor. A failed write leaves the list as it was and throws.
    void appendCategory(const QString& category);
    // "这个类别是…": asks which concept of household spending the selected category is, for a
    // category that no concept's name ties, and keeps the answer beside the ledger for the
    // import's proposals.
    void chooseConcept();

    // Reads XMLB.txt again after another program changed it (a merge with the family's other
    // computers), and refills the record editor's boxes.
    void reloadCategories();

private:
    void connectHandlers();
    // The file beside the program that holds one category a line.
    static QString categoryFilePath();
    void LoadCategoryList();
    void SaveCategoryList(QListWidget* list);
    void RefillCategoryBoxes();
    // Offers "这个类别是…" only for a selected category that nothing ties yet.
    void offerConcept();

    QPushButton* m_conceptButton = nullptr;

    // How XMLB.txt was stored when it was read, so the list is written back the same way.
    platform::TextEncoding m_listEncoding = platform::TextEncoding::Ansi;
};

// The category editor, set before its FormCreate runs.
extern TForm4* Form4;
