// The catalogues' print entries as the program registers them: each
// catalogue's "<prefix>IMPRIMIR", the receipts only where items are lent,
// and the empty-table guard of each report dialog.
#include "catalogue_print_support.h"
#include "catalogues/collections.h"
#include "shell/entrypoints.h"

using namespace printtest;

namespace {

class CataloguePrintEntriesTest : public CataloguePrintTest {
protected:
    CataloguePrintEntriesTest() { registerCollections(); }
};

TEST_F(CataloguePrintEntriesTest, EveryCatalogueHasItsReportAndTheLentOnesTheirReceipt)
{
    for (const char* name : { "MUIMPRIMIR", "MUIMPRIMIRJUSTIF", "CNIMPRIMIR", "VIIMPRIMIR", "VIIMPRIMIRJUSTIF",
             "SOIMPRIMIR", "SOIMPRIMIRJUSTIF", "INIMPRIMIR", "LIIMPRIMIR", "LIIMPRIMIRJUSTIF" })
        EXPECT_TRUE(hasEntry(QString::fromLatin1(name))) << name;
    for (const char* name : { "CNIMPRIMIRJUSTIF", "INIMPRIMIRJUSTIF" })
        EXPECT_FALSE(hasEntry(QString::fromLatin1(name))) << name;
}

TEST_F(CataloguePrintEntriesTest, AnEmptyTableStopsTheReportDialogWithItsMessage)
{
    struct Case {
        const char* alias;
        const char16_t* message;
    };
    const Case cases[] = {
        { "MU", u"No hay ningún disco registrado." },
        { "CN", u"No hay ninguna canción registrada." },
        { "VI", u"No hay ningún vídeo registrado." },
        { "SO", u"No hay ningún software registrado." },
        { "IN", u"No hay ninguna dirección registrada." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        zap(c.alias);
        ASSERT_TRUE(table(c.alias).goTop().ok());
        boxes.clear();
        callEntry(QString::fromLatin1(c.alias) + u"IMPRIMIR"_s, { QVariant() });
        EXPECT_EQ(boxes.texts(), QStringList { QString::fromUtf16(c.message) });
        // The receipt of no item prints nothing and asks nothing.
        boxes.clear();
        callEntry(QString::fromLatin1(c.alias) + u"IMPRIMIRJUSTIF"_s);
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

} // namespace
