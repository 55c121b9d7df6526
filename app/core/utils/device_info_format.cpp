/*
 * Turns the text output of system tools and the gathered facts into JSON device-information
 * objects, each tagged with its platform under "deviceInfoPlatform". The parsers split output into
 * trimmed, non-empty lines and pick their KEY=value or "Label:" lines from them. The builders copy
 * each field under a fixed key. withAdditional merges a caller's extra entries last, so those
 * entries override the system's.
 */
#include "core/utils/device_info_format.h"

namespace DeviceInfoFormat {
namespace {
// Trimming also drops the carriage return of CRLF output, and lines of only blanks are dropped.
QStringList trimmedLines(const QString& output) {
  QStringList lines;
  for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines.append(trimmed);
  }
  return lines;
}

// The text between the first separator and the next one (or the end).
QString firstField(const QString& line, QChar separator) { return line.section(separator, 1, 1); }

QString unquote(const QString& raw) {
  // Single quotes are stripped as they stand; backslashes inside them stay.
  if (raw.size() >= 2 && raw.front() == QLatin1Char('\'') && raw.back() == QLatin1Char('\''))
    return raw.mid(1, raw.size() - 2);
  // Text without matching double quotes, including a lone quote character, comes back unchanged.
  if (raw.size() < 2 || raw.front() != QLatin1Char('"') || raw.back() != QLatin1Char('"')) return raw;
  QString value;
  const QString inner = raw.mid(1, raw.size() - 2);
  for (qsizetype i = 0; i < inner.size(); ++i) {
    // A backslash is dropped and the next character kept, so a\"b becomes a"b; a backslash at the
    // very end stays.
    if (inner[i] == QLatin1Char('\\') && i + 1 < inner.size()) ++i;
    value.append(inner[i]);
  }
  return value;
}
}  // namespace

QMap<QString, QString> parseOsRelease(const QString& text) {
  QMap<QString, QString> values;
  for (const QString& line : trimmedLines(text)) {
    // Lines are trimmed first, so an indented comment is skipped too.
    if (line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Lines without "=" or with nothing before it are skipped; a key that comes again takes the
    // later value.
    if (equals <= 0) continue;
    values.insert(line.left(equals).trimmed(), unquote(line.mid(equals + 1).trimmed()));
  }
  return values;
}

Json linuxInfo(const QMap<QString, QString>& osRelease, const QString& machineId) {
  Json info = Json::object();
  info["deviceInfoPlatform"] = "linux";
  // Trimmed, so the newline the machine-id text ends with does not reach the map.
  info["machineId"] = toStd(machineId.trimmed());
  // os-release itself names the system "Linux" when NAME is missing.
  info["name"] = toStd(osRelease.value(QStringLiteral("NAME"), QStringLiteral("Linux")));
  // A missing key gives an empty string.
  info["variant"] = toStd(osRelease.value(QStringLiteral("VARIANT")));
  info["version"] = toStd(osRelease.value(QStringLiteral("VERSION")));
  return info;
}

Json androidInfo(const AndroidDeviceFacts& facts) {
  Json info = Json::object();
  info["deviceInfoPlatform"] = "android";
  // Without an Android ID the map holds the text "[EMPTY]" instead.
  info["androidId"] = toStd(facts.androidId.value_or(QStringLiteral("[EMPTY]")));
  info["brand"] = toStd(facts.brand);
  info["device"] = toStd(facts.device);
  info["id"] = toStd(facts.id);
  info["fingerprint"] = toStd(facts.fingerprint);
  // Stays a JSON boolean, as memorySize below stays a number.
  info["isPhysicalDevice"] = facts.isPhysicalDevice;
  info["manufacturer"] = toStd(facts.manufacturer);
  info["model"] = toStd(facts.model);
  info["product"] = toStd(facts.product);
  info["version"] = toStd(facts.version);
  return info;
}

Json iosInfo(const IosDeviceFacts& facts) {
  Json info = Json::object();
  info["deviceInfoPlatform"] = "ios";
  info["identifierForVendor"] = toStd(facts.identifierForVendor);
  info["isPhysicalDevice"] = facts.isPhysicalDevice;
  info["model"] = toStd(facts.model);
  info["name"] = toStd(facts.name);
  info["systemName"] = toStd(facts.systemName);
  info["systemVersion"] = toStd(facts.systemVersion);
  return info;
}

Json macOsInfo(const MacOsDeviceFacts& facts) {
  Json info = Json::object();
  info["deviceInfoPlatform"] = "macos";
  info["systemGUID"] = toStd(facts.systemGUID);
  info["computerName"] = toStd(facts.computerName);
  info["hostName"] = toStd(facts.hostName);
  info["kernelVersion"] = toStd(facts.kernelVersion);
  info["memorySize"] = facts.memorySize;
  info["model"] = toStd(facts.model);
  info["osRelease"] = toStd(facts.osRelease);
  return info;
}

QString parseIoregPlatformUuid(const QString& output) {
  for (const QString& line : trimmedLines(output)) {
    // Only a line beginning with the quoted key counts; the first such line gives the answer.
    if (!line.startsWith(QLatin1String("\"IOPlatformUUID\""))) continue;
    // Everything after the first "=", with its quotes removed: "IOPlatformUUID" = "ABC" gives ABC.
    return line.section(QLatin1Char('='), 1).trimmed().remove(QLatin1Char('"'));
  }
  return {};
}

WindowsOsFacts parseWmicOs(const QString& output) {
  WindowsOsFacts facts;
  for (const QString& line : trimmedLines(output)) {
    // The field is the text between the first "=" and the next one; a key that appears again takes
    // the later value, and a missing key stays empty.
    if (line.startsWith(QLatin1String("SerialNumber="))) facts.serialNumber = firstField(line, QLatin1Char('='));
    else if (line.startsWith(QLatin1String("Caption="))) facts.caption = firstField(line, QLatin1Char('='));
    else if (line.startsWith(QLatin1String("OSArchitecture="))) facts.osArchitecture = firstField(line, QLatin1Char('='));
  }
  return facts;
}

Json windowsInfo(const WindowsOsFacts& facts, const QString& computerName, int numberOfCores) {
  Json info = Json::object();
  info["deviceInfoPlatform"] = "windows";
  info["serialNumber"] = toStd(facts.serialNumber);
  info["caption"] = toStd(facts.caption);
  info["osArchitecture"] = toStd(facts.osArchitecture);
  info["computerName"] = toStd(computerName);
  // A JSON number, not text.
  info["numberOfCores"] = numberOfCores;
  return info;
}

QStringList parseNetshAddresses(const QString& output) {
  QStringList addresses;
  for (const QString& line : trimmedLines(output)) {
    if (!line.startsWith(QLatin1String("IP Address:"))) continue;
    const QString address = firstField(line, QLatin1Char(':')).trimmed();
    // An empty field is no address; handing it on would make the host announce nothing.
    if (!address.isEmpty() && address != QLatin1String("127.0.0.1")) addresses.append(address);
  }
  return addresses;
}

Json withAdditional(Json info, const Json& additionalInfo) {
  // A non-object info is replaced by an empty object, and an additionalInfo that is no object adds
  // nothing.
  if (!info.is_object()) info = Json::object();
  if (additionalInfo.is_object())
    for (const auto& [key, value] : additionalInfo.items()) info[key] = value;
  return info;
}
}  // namespace DeviceInfoFormat
