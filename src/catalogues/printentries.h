// The print entries of the catalogues beside the books: each catalogue's
// "<prefix>IMPRIMIR" and, where it lends, "<prefix>IMPRIMIRJUSTIF", which
// its window, its form and the loan book call by name.
#pragma once

// Defines the print entries of the discs, songs, videos, software and
// internet addresses.
void registerCataloguePrintEntries();
