#pragma once
#include <QString>

// The person who signs an EDO document, as the signatory dialog fills it in.
struct Signatory
{
    QString surname;
    QString name;
    QString patronymic;
    QString post; // position, or the sole proprietor's OGRN IP
};

// Splits the contact person text: the first word is the surname, the next the given name,
// the rest the patronymic.
Signatory splitPersonName(const QString& person);
