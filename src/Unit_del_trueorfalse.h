#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm3;
}

// The delete confirmation: deletes the list's current row, which its question names while it is
// open.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The designed controls, reached by the other windows through Form3.
    const std::unique_ptr<Ui::TForm3> ui;

    void ButtondelyesClick();
    void ButtonnodelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectHandlers();
    // Names the row that "确认" deletes now, and makes room for the question.
    void showQuestion();
};

// The delete confirmation, set before its FormCreate runs.
extern TForm3* Form3;
