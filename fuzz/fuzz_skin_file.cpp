// A skin file (Styles/*.cjstyles) as the appearance window lists it and as
// a skin is read when chosen: its description and the look of each variant.
#include "FuzzSupport.h"

#include "appearance/SkinFile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    Fuzz::start(argc, argv, Fuzz::App::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The same name is written for each input, so the Styles folder holds just this one file and
    // the list below can have one entry or none.
    const QString file = Fuzz::put(QStringLiteral("Styles/Fuzz.cjstyles"), data, size);
    SkinProblem whole;
    const SkinDescription skin = SkinFile::describe(file, &whole);
    const QList<SkinDescription> listed = SkinFile::list(Fuzz::home() + QStringLiteral("/Styles"), false);
    Fuzz::require(listed.size() == (whole.ok() ? 1 : 0), "a skin is listed exactly when it is usable");
    for (const SkinVariant &variant : skin.variants) {
        SkinProblem problem;
        const SkinLook look = SkinFile::read(file, variant.iniFileName, &problem);
        // A variant that cannot be read is no failure here; only one reported as usable must keep
        // the size limits.
        if (problem.ok()) {
            Fuzz::require(look.pointSize >= SkinFile::MinPointSize &&
                              look.pointSize <= SkinFile::MaxPointSize,
                          "a usable variant's font size is in range");
        }
    }
    const QString other = QStringLiteral("NoSuchVariant.ini");
    bool named = false;
    // The input may itself name a variant NoSuchVariant.ini, in any letter case, such as
    // nosuchvariant.INI; reading it may then succeed, and the last check lets it pass.
    for (const SkinVariant &variant : skin.variants)
        named = named || variant.iniFileName.compare(other, Qt::CaseInsensitive) == 0;
    SkinProblem absent;
    SkinFile::read(file, other, &absent);
    Fuzz::require(named || !absent.ok(), "a variant that is not in the file is refused");
    return 0;
}
