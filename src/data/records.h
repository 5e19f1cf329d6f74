// Shared routines that read the current record and the orders of the tables
// open in the program's work areas: the loan test of an item (`ISPRESTADO`).
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>

// `ISPRESTADO`: true when the current item of `alias` ("LI", "MU", "VI" or
// "SO") is lent: its borrower or its loan date is filled. False for another
// alias, a table that is not open, or no current record.
bool ISPRESTADO(const QString& alias);
