// The books' picture view, which says why it shows nothing. (The checks
// every lent catalogue's form shares are item_checks_test.cpp's.)
#include "books_form_support.h"

#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class BooksFormChecks : public bookstest::BooksFormTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnBooks(6)); }
};

// The picture view says why it shows nothing.
TEST_F(BooksFormChecks, ThePictureViewNeedsAnExistingFile)
{
    struct Case {
        const char* name;
        QString path;
        QString message;
    };
    const Case cases[] = {
        { "no path", u"   "_s, u"El libro no tiene asociada ninguna imagen."_s },
        { "missing file", QString::fromStdString(dir.str()) + u"/no-existe.png"_s,
            u"No existe el fichero de imagen asociado al libro. Por favor revise la ruta y el nombre del fichero."_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        callEntry(u"LIZOOMIMAGEN"_s, { c.path, u"Un título"_s });
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Alert);
        EXPECT_EQ(boxes.requests()[0].text, c.message);
    }
}

} // namespace
