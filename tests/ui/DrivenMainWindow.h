#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "HandlingEvents.h"
#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "ui/ControlId.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialog.h"

// The main window with its file dialogs and question boxes answered by the test: each records
// what it was asked and gives the answer set beforehand.
class DrivenMainWindow : public MainWindow {
public:
    struct FileChoice {
        std::string title;
        std::string folder;
        std::string filter;
    };
    struct Question {
        std::string title;
        std::string message;
        std::string accept;
        std::string decline;
    };
    struct MessageBox {
        std::string text;
        std::string caption;
    };

    using MainWindow::GetController;
    using MainWindow::SetSourceReadFunction;
    using MainWindow::SetTimerPeriod;

    std::string openAnswer;
    // Several files chosen at once; when empty, openAnswer alone (if any).
    std::vector<std::string> openAnswers;
    std::string saveAnswer;
    int questionAnswer = MessageDialog::kRightButton;
    std::vector<FileChoice> openDialogs;
    std::vector<FileChoice> saveDialogs;
    std::vector<Question> questions;
    std::vector<MessageBox> messageBoxes;

    QLineEdit* Field(int id) const { return qobject_cast<QLineEdit*>(GetControl(id)); }
    QLabel* Label(int id) const { return qobject_cast<QLabel*>(GetControl(id)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(GetControl(id)); }
    QComboBox* ProfileBox() const {
        return qobject_cast<QComboBox*>(GetControl(ControlId::kProfileBox));
    }
    QProgressBar* Progress() const {
        return qobject_cast<QProgressBar*>(GetControl(ControlId::kProgress));
    }
    std::string FieldText(int id) const { return Field(id)->text().toStdString(); }
    std::string Status() const { return Label(ControlId::kStatus)->text().toStdString(); }

    // Chooses a profile in the box as a user does.
    void SelectProfile(const std::string& title) {
        QComboBox* box = ProfileBox();
        const int index = box->findText(QString::fromStdString(title));
        if (index < 0) {
            ADD_FAILURE() << "no profile " << title;
            return;
        }
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Picks the source through the browse button, as a user does with the file dialog.
    void BrowseSource(const std::string& path) {
        openAnswer = path;
        Button(ControlId::kSourceBrowse)->click();
    }
    // Waits, by events, until the source's reading is in, so that Convert starts at once from
    // it.
    void AwaitReading() const {
        const QString reading = QString::fromStdString(
            CLanguagePack::GetInstance()->GetValueString(TextId::kReadingSourceText));
        EXPECT_TRUE(
            WaitHandlingEvents([&] { return Label(ControlId::kSourceFacts)->text() != reading; }));
    }

protected:
    std::vector<std::string> ChooseOpenFiles(const std::string& title, const std::string& folder,
                                             const std::string& filter) override {
        openDialogs.push_back({title, folder, filter});
        if (!openAnswers.empty()) {
            return openAnswers;
        }
        return openAnswer.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{openAnswer};
    }
    std::string ChooseSaveFile(const std::string& title, const std::string& folder,
                               const std::string& filter) override {
        saveDialogs.push_back({title, folder, filter});
        return saveAnswer;
    }
    int AskQuestion(const std::string& title, const std::string& message, const std::string& accept,
                    const std::string& decline) override {
        questions.push_back({title, message, accept, decline});
        return questionAnswer;
    }
    void ShowMessageBox(const std::string& text, const std::string& caption) override {
        messageBoxes.push_back({text, caption});
    }
};
