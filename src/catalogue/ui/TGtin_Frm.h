#pragma once
#include "catalogue/GtinDescriptions.h"

#include <QWidget>

#include <functional>

class Dialogs;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TOpisanieFRM;

// "Карточка GTIN": the participant's own description of a GTIN (name, price, consumer
// properties, free text), kept in the participant's description file; the table lists the
// described GTINs.
class TGtin_Frm : public QWidget
{
    Q_OBJECT
public:
    // participantInn: the INN as the main window holds it; producerName: the company name of an
    // INN (SearchNameFromINN), empty when unknown.
    TGtin_Frm(Dialogs& dialogs, QString programDir, std::function<QString()> participantInn,
              std::function<QString(const QString& inn)> producerName, QWidget* parent = nullptr);

    // Opens the window for a GTIN (the UPD line's "Редактировать").
    void showGtin(const QString& gtin);
    // The fields as a description.
    catalogue::GtinDescription fields() const;
    // The table file beside the program ("GTINTarvenkol_" + INN + ".csv").
    QString tableFile() const;
    static const QStringList kHeadings;

public slots:
    void btnSaveClick();
    void btnDeleteClick();
    void btnPictureClick();
    void btnTnvedClick();
    void cbGroupChange(int index);
    void sgGtinSelectCell(int row);
    void edInnExit();
    void edPriceExit();

protected:
    void showEvent(QShowEvent* e) override;

private:
    catalogue::GtinDescriptions store() const;
    void loadTable();
    void saveTable();
    void fitColumns();
    QStringList rowOf(const QString& gtin, const catalogue::GtinDescription& d) const;
    void mark(QWidget* w, bool bad);
    void checkInnText(const QString& text);

    Dialogs& m_dialogs;
    QString m_programDir;
    std::function<QString()> m_inn;
    std::function<QString(const QString&)> m_producerName;

    QLineEdit* edGtin = nullptr;
    QPlainTextEdit* mmName = nullptr;
    QComboBox* cbGroup = nullptr;
    QComboBox* cbKind = nullptr;
    QComboBox* cbOkpd2 = nullptr;
    QComboBox* cbBrand = nullptr;
    QLineEdit* edModel = nullptr;
    QComboBox* cbColor = nullptr;
    QComboBox* cbSize = nullptr;
    QComboBox* cbCountry = nullptr;
    QLineEdit* edMaterial = nullptr;
    QLineEdit* edInn = nullptr;
    QLineEdit* edInnName = nullptr;
    QLineEdit* edTnved = nullptr;
    QLineEdit* edTnvedName = nullptr;
    QLineEdit* edPrice = nullptr;
    QLineEdit* edPicture = nullptr;
    QLabel* imPicture = nullptr;
    QPlainTextEdit* mmText = nullptr;
    QDateEdit* dtMade = nullptr;
    QLineEdit* edDpName[5] = {};
    QLineEdit* edDpValue[5] = {};
    QTableWidget* sgGtin = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;
    TOpisanieFRM* m_reference = nullptr;
    bool m_innValid = false;
};
