// zentro-tool verify: the signature check of the update run, on its own.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/json_events.h"
#include "update/package_signature.h"

namespace {

// Checks one package against a set of public keys and turns the outcome into text or JSON events
// plus an exit status. The keys are loaded first, then the package is opened against them, and the
// report taken from the opened package decides the verdict. With no key installed, a second
// reading of the signature file fills in the details to show but leaves that verdict alone. Output
// and exit status both follow from the report's state, and 0 is returned only for kVerified.
int RunVerify(const cli::Args& args) {
  const bool json = args.Has("--json");
  if (json) cli::EnableJsonOutput();
  // Index 0 relies on the command's positionals entry below, which sets both the minimum and the
  // maximum to 1.
  const std::string& package = args.Positionals()[0];
  // The installed keys, or the *.pub files of the folder --keys-dir names
  // (a maker's, which holds its secret key and packages too).
  const std::string keysFolder = args.Value("--keys-dir", update::DefaultPackageKeysFolder());
  const update::PackageKeys keys = update::LoadPackageKeys(
      keysFolder, args.Has("--keys-dir") ? update::KeysFolder::kPubFiles : update::KeysFolder::kInstalled);

  update::CheckedPackage checked;
  platform::Text why;
  // A failed Open ends the run before there is a report, so a JSON reader gets a "failed" result
  // with no signature event ahead of it.
  if (!checked.Open(package, keys, &why)) {
    cli::Fail(why.local);
    if (json) cli::EmitEvent("result", cli::Json{{"result", "failed"}});
    return 1;
  }
  update::SignatureReport report = checked.Report();
  // The reason in the user's language; the report (and so the JSON event)
  // keeps it as written.
  std::string reason = report.reason.local;
  // Only keyId, trustedComment and reason are replaced in this branch. The state stays as the
  // package check reported it, so what the signature file says about itself cannot turn the
  // verdict into verified.
  if (!keys.Installed()) {
    // Nothing to check against: show what the signature file says.
    update::Signature signature;
    const update::SignatureReport file =
        update::ReadSignatureFile(package + update::kSignatureSuffix, &signature);
    report.keyId = file.keyId;
    report.trustedComment = file.trustedComment;
    // A refused signature file adds its own reason after the semicolon: with keys folder /k and
    // reason R the text reads "no package key installed in /k; R". In other states the part after
    // the folder is dropped.
    const platform::Text noKey =
        file.state == update::SignatureState::kRefused
            ? platform::Text::translate("zentro-tool verify", "no package key installed in %1; %2")
                  .Arg({platform::Text::Same(keysFolder), file.reason})
            : platform::Text::translate("zentro-tool verify", "no package key installed in %1")
                  .Arg({keysFolder});
    report.reason = noKey;
    reason = noKey.local;
  }
  const bool verified = report.state == update::SignatureState::kVerified;
  if (json) {
    cli::EmitSignature(report);
    cli::EmitEvent("result", cli::Json{{"result", verified ? "passed" : "failed"}});
  } else {
    // Until verified, the comment is only what the signature file says.
    std::string text;
    // Without a key id the comment and release lines are left out too, and the text is just the
    // verdict.
    if (!report.keyId.empty()) {
      const std::string comment = update::ShownText(report.trustedComment);
      text += platform::Arg(platform::translate("zentro-tool verify", "key id: %1"), {report.keyId}) + "\n";
      text += platform::Arg(
                  verified ? platform::translate("zentro-tool verify", "trusted comment: %1")
                           : platform::translate("zentro-tool verify", "trusted comment (not verified): %1"),
                  {comment}) +
              "\n";
      text += update::ReleaseText(report.release).local + "\n";
    }
    switch (report.state) {
      case update::SignatureState::kVerified:
        text += platform::translate("zentro-tool verify", "verified");
        break;
      case update::SignatureState::kUnsigned:
        text += platform::Arg(platform::translate("zentro-tool verify", "not verified: %1"),
                              {update::ShownText(reason)});
        break;
      case update::SignatureState::kRefused:
        text += platform::Arg(platform::translate("zentro-tool verify", "refused: %1"),
                              {update::ShownText(reason)});
        break;
    }
    std::printf("%s\n", text.c_str());
  }
  // Runs in JSON mode as well, after the result event, and uses the localized reason, not the one
  // kept in the report.
  if (!verified)
    cli::Fail(platform::Arg(platform::translate("zentro-tool verify", "%1 is not verified: %2"),
                            {package, reason}));
  return verified ? 0 : 1;
}

}  // namespace

// QT_TRANSLATE_NOOP only marks a string for extraction and yields it untranslated, so the lookup
// has to happen later with the same "zentro-tool verify" context.
ZENTRO_COMMAND(cli::Command{
    .name = "verify",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool verify", "check the signature of an update package"),
    .usage = QT_TRANSLATE_NOOP("zentro-tool verify",
                               "usage: zentro-tool verify [--json] [--keys-dir DIR] PACKAGE\n"
                               "\n"
                               "Checks the signature of an update package as the update run does before it\n"
                               "unpacks: PACKAGE.minisig, made by the device maker with minisign, against\n"
                               "the installed package keys (the *.pub files of package-keys/ beside the\n"
                               "program). Prints the key id, the trusted comment and the verdict: verified,\n"
                               "refused and why, or not verified when no key is installed.\n"),
    .options = {{"--keys-dir", "DIR",
                 QT_TRANSLATE_NOOP("zentro-tool verify", "check against the *.pub files of DIR instead")},
                {"--json", "",
                 QT_TRANSLATE_NOOP("zentro-tool verify",
                                   "one JSON object a line on standard output: the signature\n"
                                   "event, then the result (see docs/json-events.md)")}},
    .positionals = {1, 1, QT_TRANSLATE_NOOP("zentro-tool verify", "expected PACKAGE")},
    .epilogue = QT_TRANSLATE_NOOP("zentro-tool verify",
                                  "Exit status 0 only when the signature is valid by an installed key; 1\n"
                                  "otherwise (also when no key is installed); 2 for a usage error.\n"),
    .run = RunVerify,
});
