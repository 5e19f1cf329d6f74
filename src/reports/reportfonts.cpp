// Metric-compatible stand-ins for the report faces.
#include "reports/reportfonts.h"

#include "platform/kit/trim.h"

#include <QFont>
#include <algorithm>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace reports {

namespace {

struct Substitutes {
    const char16_t* face;
    std::initializer_list<const char16_t*> standIns;
};

// Liberation is made to these faces' metrics; the ChromeOS faces share
// them, and the URW faces match the PostScript faces of the same widths.
const Substitutes kSubstitutes[] = {
    { u"Courier New", { u"Liberation Mono", u"Cousine", u"Nimbus Mono PS" } },
    { u"Arial", { u"Liberation Sans", u"Arimo", u"Nimbus Sans" } },
    { u"Times New Roman", { u"Liberation Serif", u"Tinos", u"Nimbus Roman" } },
};

bool containsFace(const QStringList& list, const QString& face)
{
    return std::any_of(
        list.begin(), list.end(), [&face](const QString& f) { return f.compare(face, Qt::CaseInsensitive) == 0; });
}

} // namespace

QStringList metricSubstitutes(const QString& face)
{
    const QString wanted = kit::withoutTrailingSpace(face);
    for (const Substitutes& s : kSubstitutes)
        if (wanted.compare(QStringView(s.face), Qt::CaseInsensitive) == 0) {
            QStringList list;
            for (const char16_t* standIn : s.standIns)
                list << QString::fromUtf16(standIn);
            return list;
        }
    return {};
}

void installFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Substitutes& s : kSubstitutes) {
            const QString face = QString::fromUtf16(s.face);
            QFont::insertSubstitutions(face, metricSubstitutes(face));
        }
    });
}

QStringList offeredFaces(const QStringList& installed, const QStringList& chosen)
{
    QStringList faces = installed;
    for (const QString& face : chosen) {
        const QString f = kit::withoutTrailingSpace(face);
        if (!f.isEmpty() && !containsFace(faces, f))
            faces << f;
    }
    std::sort(faces.begin(), faces.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return faces;
}

} // namespace reports
