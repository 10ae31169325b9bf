#include "bulkrun.h"
#include "xbase/utf8.h"

#include "frame/errormessager.h"
#include "frame/messages.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/transaction.h"

namespace reg {

namespace {
using ::xb::u;
} // namespace

Guard plainGuard()
{
    return [](const std::function<void()>& command) {
        try {
            command();
            return true;
        } catch (const xb::Error&) {
            return false;
        }
    };
}

void BulkContext::log(const QString& text) const
{
    if (mess && handle > 0)
        mess->SaveError(handle, text, QStringLiteral("2"));
}

QString notFoundText(const QString& adresa) { return u("Objekt : ") + adresa + u(" nebyl nalezen!"); }

bool runBulkRows(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& rows, Transact transact,
                 const ApplyRow& apply)
{
    xb::Transaction transaction(ctx.session);
    const bool inTransaction = transact == Transact::OneForTheRun;
    if (inTransaction && !ctx.guard([&] { transaction.begin(); }))
        return false;
    auto fail = [&] {
        if (inTransaction && transaction.level() > 0)
            transaction.rollbackAll();
        return false;
    };
    const QString tag = QStringLiteral("IDC");
    const qsizetype n = qsizetype(rows.size());
    for (qsizetype i = 0; i < n; ++i) {
        const BulkRow& row = rows[size_t(i)];
        frame::Messages::wait(u("Čekejte pracuji: %1/%2").arg(row.number > 0 ? row.number : i + 1).arg(n));
        bool found = false;
        if (!ctx.guard([&] { found = data.seek(xb::Value(row.idc), tag); }))
            return fail();
        if (!found) {
            if (ctx.logMissing)
                ctx.log(notFoundText(row.adresa));
            continue;
        }
        if (!apply(data, row))
            return fail();
    }
    if (inTransaction && !ctx.guard([&] { transaction.end(); }))
        return fail();
    frame::Messages::wait(u("Hotovo..."));
    return true;
}

} // namespace reg
