/*
 * Makes CodeTable known by name to the table model's users.
 */
#pragma once
#include <QAbstractTableModel>

class CodeTable;
