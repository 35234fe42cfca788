// zentro-tool verify: the signature check of the update run, on its own.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/json_events.h"
#include "update/package_signature.h"

namespace {

int RunVerify(const cli::Args& args) {
  const bool json = args.Has("--json");
  if (json) cli::EnableJsonOutput();
  const std::string& package = args.Positionals()[0];
  const std::string keysFolder = args.Value("--keys-dir", update::DefaultPackageKeysFolder());
  const update::PackageKeys keys = update::LoadPackageKeys(keysFolder);

  update::CheckedPackage checked;
  platform::Text why;
  if (!checked.Open(package, keys, &why)) {
    cli::Fail(why.local);
    if (json) cli::EmitEvent("result", cli::Json{{"result", "failed"}});
    return 1;
  }
  update::SignatureReport report = checked.Report();
  if (!keys.Installed()) {
    // Nothing to check against: show what the signature file says.
    update::Signature signature;
    const update::SignatureReport file =
        update::ReadSignatureFile(package + update::kSignatureSuffix, &signature);
    report.keyId = file.keyId;
    report.trustedComment = file.trustedComment;
    report.reason = platform::Text::Same("no package key installed in " + keysFolder);
    if (file.state == update::SignatureState::kRefused)
      report.reason += platform::Text::Same("; ") + file.reason;
  }
  const bool verified = report.state == update::SignatureState::kVerified;
  if (json) {
    cli::EmitSignature(report);
    cli::EmitEvent("result", cli::Json{{"result", verified ? "passed" : "failed"}});
  } else {
    // Until verified, the comment is only what the signature file says.
    if (!report.keyId.empty()) {
      std::printf("key id: %s\n", report.keyId.c_str());
      std::printf("trusted comment%s: %s\n", verified ? "" : " (not verified)",
                  update::ShownText(report.trustedComment).c_str());
    }
    switch (report.state) {
      case update::SignatureState::kVerified: std::printf("verified\n"); break;
      case update::SignatureState::kUnsigned:
        std::printf("not verified: %s\n", update::ShownText(report.reason.local).c_str());
        break;
      case update::SignatureState::kRefused:
        std::printf("refused: %s\n", update::ShownText(report.reason.local).c_str());
        break;
    }
  }
  if (!verified) cli::Fail(package + " is not verified: " + report.reason.local);
  return verified ? 0 : 1;
}

}  // namespace

ZENTRO_COMMAND(cli::Command{
    .name = "verify",
    .synopsis = "check the signature of an update package",
    .usage = "usage: zentro-tool verify [--json] [--keys-dir DIR] PACKAGE\n"
             "\n"
             "Checks the signature of an update package as the update run does before it\n"
             "unpacks: PACKAGE.minisig, made by the device maker with minisign, against\n"
             "the installed package keys (the *.pub files of package-keys/ beside the\n"
             "program). Prints the key id, the trusted comment and the verdict: verified,\n"
             "refused and why, or not verified when no key is installed.\n",
    .options = {{"--keys-dir", "DIR", "check against the *.pub files of DIR instead"},
                {"--json", "",
                 "one JSON object a line on standard output: the signature\n"
                 "event, then the result (see docs/json-events.md)"}},
    .positionals = {1, 1, "expected PACKAGE"},
    .epilogue = "Exit status 0 only when the signature is valid by an installed key; 1\n"
                "otherwise (also when no key is installed); 2 for a usage error.\n",
    .run = RunVerify,
});
