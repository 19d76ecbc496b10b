#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

// A compact question box: a message, up to three buttons and an optional check box, laid out
// by fixed rules when it is shown. DoModal answers which button ended it.
class MessageDialog : public QDialog {
    Q_OBJECT

public:
    // DoModal's answers; each grows by kTickedOffset when the check box is ticked.
    static constexpr int kLeftButton = 1;
    static constexpr int kMiddleButton = 2;
    static constexpr int kRightButton = 3;  // also closing the box, or Escape
    static constexpr int kTickedOffset = 3;

    // Fixed geometry in pixels.
    static constexpr int kWindowWidth = 390;
    static constexpr int kMessageLeft = 15;
    static constexpr int kMessageTop = 10;
    static constexpr int kMessageWidth = 360;
    static constexpr int kButtonLeft = 149;
    static constexpr int kButtonStep = 78;
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 22;
    static constexpr int kGap = 5;

    explicit MessageDialog(QWidget* parent = nullptr);

    // All before the modal run.
    void SetTitle(const std::string& title);
    void SetMessage(const std::string& message);
    // An empty left text hides the left button; the other two keep their places.
    void SetButtons(const std::string& middle, const std::string& right, const std::string& left);
    // The check box shows only with a text.
    void SetCheckText(const std::string& text);

    // Shows the box modally and returns the result code, not the dialog's own result.
    int DoModal();
    int GetResult() const { return m_result; }

    // The message area's height for a one-line text extent of cx by cy pixels holding
    // lineFeeds line feeds: room for the wrapped lines, the explicit ones and three more.
    static int MessageHeight(int cx, int cy, int lineFeeds);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitDialog();
    void EndWith(int code);

    std::string m_message;
    std::string m_checkText;
    std::string m_title;
    std::string m_leftText;
    std::string m_middleText = "Ok";
    std::string m_rightText = "Cancel";
    int m_result = -1;
    bool m_ticked = false;
    bool m_initialised = false;

    QLabel* m_messageStatic;
    QCheckBox* m_checkBox;
    QPushButton* m_leftButton;
    QPushButton* m_middleButton;
    QPushButton* m_rightButton;
};
