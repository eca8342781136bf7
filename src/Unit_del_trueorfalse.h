#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm3;
}

// The delete confirmation: deletes the list's current row.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The designed controls, reached by the other windows through Form3.
    const std::unique_ptr<Ui::TForm3> ui;

    void ButtondelyesClick();
    void ButtonnodelClick();

private:
    void connectHandlers();
};

// The delete confirmation, set before its FormCreate runs.
extern TForm3* Form3;
