#pragma once
#include "suz/SuzClient.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class TSUZ_Form;

// The "  СУЗ  " tab of the GIS MT window: order lines (typed or from files) with their
// requisites, "Создать заказ", the order list in the result table with its status filter,
// availability, code downloads, closing sub-orders, and the settings of code files.
class SuzPage : public QWidget
{
    Q_OBJECT
public:
    explicit SuzPage(TSUZ_Form& form);

    suz::SuzClient& client() { return m_client; }

    void btnProverkaClick();
    void btnAddClick();
    void btnOpenZakazClick(); // the text order file
    void btnOpenExcelClick(); // the spreadsheet order file
    void btnZakasCreateClick();
    void btnStatusClick();
    void btnAccessClick();
    void btnGetKodeClick();
    void btnGetKodeTwiseClick();
    void closeSubOrderClick(); // "Закрыть подзаказ" of the result table menu
    void deleteRowClick();     // "Удалить из таблицы"
    void btnDelLineClick();    // "Удалить строку" of the order lines
    void sbOptionSuzClick();
    void btnSaveExcelClick(); // "Сохранить в формате Excel" for any list of the result table
    // "Показать сохраненные GTIN" (also when the tab opens): the saved list in the result table.
    bool showSavedGtins();
    // "Запросить опубликованные карточки": the published cards, saved as the list and shown.
    void requestCards();

    // Marks the rows of the saved GTIN list (result table, GTIN in column 1) whose GTIN is among
    // the order lines: hidden column 21 := "1", drawn light green. The saved list calls it too.
    void markOrderedGtins();

    // Order lines as the table sgNew holds them.
    QList<suz::OrderLine> orderLines() const;
    void setOrderLines(const QList<suz::OrderLine>& lines);

    // Downloaded codes were put into the code table (the main window refreshes its commands and
    // shows the file); the GIS MT window then closes.
    std::function<void(const QString& path)> codesLoaded;
    // The main window's progress bar (a maximum of 0 hides it).
    std::function<void(int value, int maximum)> progress;
    // "Просмотр" of the result table menu: the document view of the row's id.
    std::function<void(const QString& id)> viewDocument;

private:
    static const QStringList kLineCaptions; // the headings of the order lines
    void build();
    void showOrders();
    void rowSelected();
    int selectedIndex() const; // index into m_rows of the result table's current row
    void fillStatusFilter();
    void filterChanged();
    void askPrint(const QStringList& files, bool repeated);
    void loadCodes(const QStringList& files, bool repeated);
    void syncFields();
    void linesChanged();
    void showStatus(const QString& text, bool good);
    void remindWhenReady(const QString& orderId, qint64 expectedMs);

    TSUZ_Form& m_form;
    suz::SuzClient m_client;
    QList<QStringList> m_rows; // the whole order list (the shadow of the filtered table)

    QComboBox* cbGtin = nullptr;
    QLineEdit* edQuantity = nullptr;
    QComboBox* cbMetod = nullptr;
    QComboBox* cbTipKM = nullptr;
    QLineEdit* edMrz = nullptr;
    QLabel* lbMrz = nullptr;
    QLineEdit* edMyOpisan = nullptr;
    QLineEdit* edProd = nullptr;
    QLineEdit* edCountry = nullptr;
    QLineEdit* edMyKod = nullptr;
    QComboBox* cbOplata = nullptr;
    QLineEdit* edZakaz = nullptr;
    QPushButton* btnZakasCreate = nullptr;
    QPushButton* btnStatus = nullptr;
    QPushButton* btnAccess = nullptr;
    QPushButton* btnGetKode = nullptr;
    QComboBox* cbViborKod = nullptr;
    QPushButton* btnGetKodeTwise = nullptr;
    QComboBox* cbStatusZakaz = nullptr;
    QPushButton* btnDelLine = nullptr;
    QPushButton* btnClearLines = nullptr;
    QPushButton* btnSaveExcel = nullptr;
    QTableWidget* sgNew = nullptr;
    QMenu* pmZakaz = nullptr;
    class QTimer* tmReady = nullptr; // the notice once the last order should be ready
    QString m_readyOrder;
    class QAction* acGetCodes = nullptr;
    class QAction* acClose = nullptr;
    class QAction* acDelete = nullptr;
};

// Adds the tab to the GIS MT window; the window owns it.
SuzPage* installSuz(TSUZ_Form& form);
