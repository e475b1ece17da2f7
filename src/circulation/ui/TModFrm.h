#pragma once
#include <QDialog>

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace gismt {
class GisSession;
}

// "Добавление МОД (мест осуществления деятельности)": a place of activity registered in GIS MT
// from an address checked with the address service.
class TModFrm : public QDialog
{
    Q_OBJECT
public:
    TModFrm(gismt::GisSession& session, QWidget* parent = nullptr);

    // Opens with the address, the sign ("CZ") and the product group text.
    void prepare(const QString& address, const QString& sign, const QString& productGroup);

    // A place was added: address, FIAS identifier, KPP (empty without the KPP group).
    std::function<void(const QString& address, const QString& fias, const QString& kpp)> placeAdded;

    void btnCheckClick();
    void btnAddModClick();

private:
    bool withKpp() const;

    gismt::GisSession& m_session;
    QString m_group;
    QLineEdit* edAdres;
    QGroupBox* gbKpp;
    QLineEdit* edKpp;
    QLineEdit* edFiasKpp;
    QGroupBox* gbFias;
    QLineEdit* edFias;
    QPushButton* btnAddMod;
};
