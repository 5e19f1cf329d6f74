// The print entries of every catalogue: each one's
// "<prefix>IMPRIMIR" and, where it lends, "<prefix>IMPRIMIRJUSTIF", which
// its window, its form and the loan book call by name.
#pragma once

// Defines the print entries of the books, discs, songs, videos, software and
// internet addresses.
void registerCataloguePrintEntries();
