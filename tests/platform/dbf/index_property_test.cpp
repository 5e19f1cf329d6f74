// Tags kept current through a table's life: random appends, field writes,
// deletes and recalls interleaved with commits, reopenings and packs, checked
// after every batch against a plain in-memory model of the same records and
// against the index's own full check.
#include "platform/dbf/bulk.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"

#include "dbf_test_helpers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace dbf;

struct Rec {
    std::string tipo, nombre; // as stored, blank-padded
    int num = 0;
    std::string fecha; // YYYYMMDD or blanks
    bool presta = false;
    bool deleted = false;
};

std::string pad(std::string s, std::size_t w)
{
    s.resize(w, ' ');
    return s;
}

struct TagModel {
    TagSpec tagSpec;
    // The key as text (for character tags) and whether a record belongs.
    std::function<std::string(const Rec&)> key;
    std::function<bool(const Rec&)> member;
    bool numeric = false;
};

std::string str3(int n)
{
    std::string s = std::to_string(n);
    return std::string(3 - std::min<std::size_t>(3, s.size()), ' ') + s;
}

std::vector<TagModel> tagModels()
{
    const auto notDeleted = [](const Rec& r) { return !r.deleted; };
    return {
        { { "NOMBRE", "upper(NOMBRE)", "! deleted()", false }, [](const Rec& r) { return upper(r.nombre); },
            notDeleted },
        { { "TIPONOMBRE", "upper(TIPO)+upper(NOMBRE)", "(TIPO == \"L\" .AND. !deleted())", false },
            [](const Rec& r) { return upper(r.tipo) + upper(r.nombre); },
            [](const Rec& r) { return r.tipo == "L" && !r.deleted; } },
        { { "NUMERO", "NUM", "! deleted()", false }, [](const Rec& r) { return std::to_string(r.num); }, notDeleted,
            true },
        { { "VALORDESC", "str(NUM,3)+upper(NOMBRE)", "! deleted()", true },
            [](const Rec& r) { return str3(r.num) + upper(r.nombre); }, notDeleted },
        { { "PRESTADOS", "dtos(FECHA)+upper(NOMBRE)", "( !empty(FECHA) .AND. PRESTA .AND. !deleted() )", false },
            [](const Rec& r) { return r.fecha + upper(r.nombre); },
            [](const Rec& r) { return r.fecha != "        " && r.presta && !r.deleted; } },
        { { "TODOS", "NOMBRE", "", false }, [](const Rec& r) { return r.nombre; }, [](const Rec&) { return true; } },
    };
}

// The record numbers of a tag's walk as the model has them: visible members
// by key, then record number; descending tags from the other end.
std::vector<std::uint32_t> expectedWalk(const TagModel& t, const std::vector<Rec>& recs)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t r = 1; r <= recs.size(); ++r)
        if (t.member(recs[r - 1]) && !recs[r - 1].deleted)
            out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (t.numeric) {
            const int x = recs[a - 1].num, y = recs[b - 1].num;
            return x != y ? x < y : a < b;
        }
        const int c = compareCollated(t.key(recs[a - 1]), t.key(recs[b - 1]));
        return c != 0 ? c < 0 : a < b;
    });
    if (t.tagSpec.descending)
        std::reverse(out.begin(), out.end());
    return out;
}

class IndexedTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_ / "libros.dbf";
        ASSERT_OK(createTable(path_,
            { { "TIPO", FieldType::character, 1, 0 }, { "NOMBRE", FieldType::character, 12, 0 },
                { "NUM", FieldType::numeric, 3, 0 }, { "FECHA", FieldType::date, 8, 0 },
                { "PRESTA", FieldType::logical, 1, 0 } }));
        reopen();
        for (const TagModel& t : models_)
            ASSERT_OK(table_->createTag(t.tagSpec));
    }

    void reopen()
    {
        if (table_)
            ASSERT_OK(table_->close());
        table_.reset();
        auto t = Table::open(path_);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        table_ = std::move(*t);
    }

    Rec randomRec()
    {
        static const char* names[] = { "Ana", "Ana Mar\355a", "Anabel", "\xC1lvaro", "Nu\361ez", "Nunez", "zoe", "Zoe",
            " Blanco", "", "\321and\xFA", "bego\361a" };
        Rec r;
        r.tipo = std::string(1, "LMV"[rng_() % 3]);
        r.nombre = pad(names[rng_() % 12], 12);
        r.num = static_cast<int>(rng_() % 20) - 5;
        r.fecha = rng_() % 3 ? std::string("2024") + std::string(1, static_cast<char>('0' + rng_() % 2)) + "1"
                + std::to_string(10 + rng_() % 18)
                             : std::string(8, ' ');
        r.presta = rng_() % 2;
        return r;
    }

    void write(const Rec& r)
    {
        ASSERT_OK(table_->putText("TIPO", r.tipo));
        ASSERT_OK(table_->putText("NOMBRE", r.nombre));
        ASSERT_OK(table_->putNumber("NUM", r.num));
        ASSERT_OK(table_->putRaw(table_->fieldIndex("FECHA"), r.fecha));
        ASSERT_OK(table_->putLogical("PRESTA", r.presta));
    }

    void checkAll()
    {
        const std::uint32_t home = table_->eof() ? 0 : table_->recno();
        for (std::size_t i = 0; i < models_.size(); ++i) {
            const TagModel& t = models_[i];
            SCOPED_TRACE(t.tagSpec.name);
            ASSERT_OK(table_->selectOrder(t.tagSpec.name));
            const auto expected = expectedWalk(t, model_);
            std::vector<std::uint32_t> walked;
            ASSERT_OK(table_->goTop());
            while (!table_->eof()) {
                walked.push_back(table_->recno());
                ASSERT_OK(table_->skip(1));
            }
            ASSERT_EQ(walked, expected);
            auto count = table_->keyCount();
            ASSERT_TRUE(count.ok()) << count.status().toString();
            ASSERT_EQ(count.value(), expected.size());
            if (!expected.empty()) {
                const std::size_t k = rng_() % expected.size();
                ASSERT_OK(table_->goToKeyPosition(k + 1));
                ASSERT_EQ(table_->recno(), expected[k]);
                ASSERT_EQ(table_->keyPosition().value(), k + 1);
            }
        }
        std::vector<std::string> report;
        const Status s = table_->index()->check(report);
        ASSERT_TRUE(s.ok()) << s.toString();
        ASSERT_EQ(report.size(), models_.size());
        ASSERT_OK(table_->selectOrder(0));
        ASSERT_OK(table_->goTo(home));
    }

    testsupport::TempDir dir_;
    std::filesystem::path path_;
    std::unique_ptr<Table> table_;
    std::vector<TagModel> models_ = tagModels();
    std::vector<Rec> model_;
    std::mt19937 rng_ { 4242 };
};

TEST_F(IndexedTable, EveryTagFollowsRandomChangesCommitsReopeningsAndPacks)
{
    for (int batch = 0; batch < 14; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        for (int op = 0; op < 40; ++op) {
            const unsigned what = rng_() % 10;
            if (what < 4 || model_.empty()) {
                ASSERT_OK(table_->appendBlank());
                const Rec r = randomRec();
                write(r);
                model_.push_back(r);
            } else {
                const std::uint32_t recno = 1 + static_cast<std::uint32_t>(rng_() % model_.size());
                ASSERT_OK(table_->goTo(recno));
                Rec& r = model_[recno - 1];
                if (what < 7) {
                    const Rec fresh = randomRec();
                    switch (rng_() % 4) { // one field at a time: a record enters or leaves tags
                    case 0:
                        r.nombre = fresh.nombre;
                        ASSERT_OK(table_->putText("NOMBRE", r.nombre));
                        break;
                    case 1:
                        r.tipo = fresh.tipo;
                        ASSERT_OK(table_->putText("TIPO", r.tipo));
                        break;
                    case 2:
                        r.num = fresh.num;
                        ASSERT_OK(table_->putNumber("NUM", r.num));
                        break;
                    default:
                        r.presta = !r.presta;
                        ASSERT_OK(table_->putLogical("PRESTA", r.presta));
                        break;
                    }
                } else if (what < 9) {
                    r.deleted = true;
                    ASSERT_OK(table_->deleteRecord());
                } else {
                    r.deleted = false;
                    ASSERT_OK(table_->recall());
                }
            }
            if (rng_() % 4 == 0)
                ASSERT_OK(table_->commit());
        }
        ASSERT_NO_FATAL_FAILURE(checkAll());
        if (batch % 4 == 1) {
            reopen();
            ASSERT_NO_FATAL_FAILURE(checkAll());
        }
        if (batch % 5 == 3) {
            ASSERT_OK(table_->pack());
            std::erase_if(model_, [](const Rec& r) { return r.deleted; });
            ASSERT_NO_FATAL_FAILURE(checkAll());
        }
    }
    ASSERT_OK(table_->zap());
    model_.clear();
    ASSERT_NO_FATAL_FAILURE(checkAll());
    reopen();
    ASSERT_NO_FATAL_FAILURE(checkAll());
}

} // namespace
