// The text of a ticket's code, as a phone's reader or a clerk hands it to
// `vorlane --verify`: read, checked against a key, and its content encoded
// as a code again.
#include "FuzzSupport.h"

#include "signing/PlantKeys.h"
#include "signing/SignedTicket.h"
#include "signing/TicketCode.h"

#include <QByteArray>

#include <sodium.h>

namespace {

QList<PlantKey> keys;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    Fuzz::start(argc, argv, Fuzz::App::Core);
    Fuzz::require(sodium_init() >= 0, "libsodium starts");
    // A fixed key, whose id the seeds name: a text under it reaches the signature check.
    unsigned char seed[crypto_sign_SEEDBYTES] = {7};
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, seed);
    PlantKey k;
    k.publicKey = QByteArray(reinterpret_cast<const char *>(pk), sizeof pk);
    k.id = PlantKey::IdOf(k.publicKey);
    k.validFrom = QStringLiteral("2026-12-15 09:00:00");
    keys << k;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString scanned = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = TicketCode::SignedTextOf(scanned);
    const PlantKeys::Checked checked = PlantKeys::Check(text, keys);
    Fuzz::require(checked.verdict != PlantKeys::Verdict::Good, "no made-up text carries the key's signature");
    const SignedTicket::Reading &r = checked.reading;
    if (r.outcome == SignedTicket::ReadOutcome::Read) {
        // The canonical text reads as the same fields and signs the same bytes.
        const SignedTicket::Body body = SignedTicket::MakeBody(r.keyId, r.values);
        Fuzz::require(body.outcome == SignedTicket::BodyOutcome::Made, "a read text's fields make a body");
        Fuzz::require(body.text.toUtf8() == r.message, "the body signs the bytes read");
        const SignedTicket::Reading again =
            SignedTicket::Read(SignedTicket::WithSignature(body.text, r.signature));
        Fuzz::require(again.values == r.values && again.message == r.message,
                      "the canonical text reads the same");
    }
    const TicketCode::Encoded e = TicketCode::Encode(scanned.left(400));
    if (e.outcome == TicketCode::Outcome::Encoded)
        Fuzz::require(e.matrix.version <= TicketCode::HighestVersion &&
                          e.matrix.dark.size() == qsizetype(e.matrix.size) * e.matrix.size,
                      "a code is of version 13 at most, its modules all there");
    else
        Fuzz::require(e.outcome == TicketCode::Outcome::TooLong && e.bytes > 300,
                      "only a long content is refused");
    return 0;
}
