#pragma once
#include "circulation/DocumentInfo.h"

#include <QDialog>
#include <QRect>

#include <functional>

class CodeTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace gismt {
class GisSession;
}

// "Информация о документе": one GIS MT document, its head, errors and codes, with the
// follow-ups it allows (codes into the code table, cancelling a withdrawal, accepting a
// cross-border delivery).
class TfrmDoc_info : public QDialog
{
    Q_OBJECT
public:
    TfrmDoc_info(gismt::GisSession& session, CodeTable& table, QWidget* parent = nullptr);

    // The document over the given place (the GIS MT window's), or where the window was.
    void showDocument(const QString& answer, const QRect& over = {});
    const circulation::DocumentView& view() const { return m_view; }

    // Codes went into the code table: the main window refreshes and the GIS MT window closes.
    std::function<void()> codesTransferred;

    void sbSaveClick();
    void sbReturnClick();
    void SpeedButton3Click();
    void saveText();

private:
    gismt::GisSession& m_session;
    CodeTable& m_table;
    circulation::DocumentView m_view;

    QLabel* lbNumber;
    QLabel* lbType;
    QLabel* lbStatus;
    QWidget* pKitu;
    QLineEdit* edKitu;
    QPlainTextEdit* mmInfo;
    QStackedWidget* pView;
    QTableWidget* sgDoc;
    QPlainTextEdit* mmRaw;
    QPushButton* sbSave;
    QPushButton* SpeedButton3;
    QPushButton* sbReturn;
    QComboBox* cbKodi;
    QPushButton* sbRaw;
    QPushButton* sbClose;
};
