/*
 * Checks how NLog names and writes log files. PeriodSuffix turns the period bits of the flags and
 * a date into a name suffix. LogFileName joins the folder prefix, the base name, that suffix, an
 * eight-digit hexadecimal sequence number and the extension; it reuses the highest number found on
 * disk unless size rotation moves it on. WriteLogEntry appends one tab-separated line ending in
 * CRLF, and MakeLogSettings builds the settings from a host path. Each fixture test gets a fresh
 * temporary folder with a logs subfolder, and TearDown clears the host bridge so a fake host or a
 * label cannot reach the next test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "fakehost.h"
#include "foundation/calendar.h"
#include "foundation/logfile.h"
#include "foundation/system.h"
#include "hostbridge/hostbridge.h"

using namespace NLog;
namespace fs = std::filesystem;

namespace {

// Only year, month, day and hour are filled. The day of week is computed from the date so that it
// agrees with it, and the other fields keep what SSystemTime's default construction gives them.
SSystemTime LocalDate(int y, int mo, int d, int h = 0) {
  SSystemTime st;
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(mo);
  st.wDay = static_cast<std::uint16_t>(d);
  st.wHour = static_cast<std::uint16_t>(h);
  st.wDayOfWeek = static_cast<std::uint16_t>(NCalendar::DayOfWeek(y, mo, d));
  return st;
}

// A fresh folder per test, removed afterwards; log folders are given to the
// writer as a prefix ending in "/".
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the buffer must be writable; a null
    // return means no folder was made and the test stops.
    std::string sTemplate = (fs::temp_directory_path() / "wslogXXXXXX").string();
    ASSERT_NE(mkdtemp(sTemplate.data()), nullptr);
    m_dir = sTemplate;
    m_sFolder = m_dir.string() + "/";
    // The writer does not create folders (see UnwritableLocationIsSilent), so every stem under
    // logs/ needs this folder to exist.
    fs::create_directory(m_dir / "logs");
  }
  void TearDown() override {
    // The host bridge is set through free functions while the fake hosts are locals of each test,
    // so the registration must be dropped or it would outlive them.
    NHostBridge::SetHostServices(nullptr);
    NHostBridge::SetHostLabel("");
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  void Touch(const std::string& sRelative, std::uintmax_t nSize = 0) {
    // Writing one byte creates the file, then resize_file sets the exact size, so rotation tests
    // can sit at or just over a limit without writing megabytes.
    std::ofstream(m_dir / sRelative).put('x');
    fs::resize_file(m_dir / sRelative, nSize);
  }
  std::string Read(const std::string& sFile) {
    // Binary mode keeps the CRLF line ends exactly as written.
    std::ifstream f(sFile, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  fs::path m_dir;
  std::string m_sFolder;
};

}  // namespace

TEST(LogFileName, PeriodSuffixes) {
  const SSystemTime stAug = LocalDate(2026, 8, 14, 9);
  struct {
    std::uint32_t dwFlags;
    const char* pszSuffix;
  } const cases[] = {
      {kLogByPeriod | 0, "_M_202608"},
      {kLogByPeriod | 2, "_J_20260814"},
      {kLogByPeriod | 3, "_H_2026081409"},
      {kLogByPeriod | 5, "_Bi_202604"},
      {kLogByPeriod | 6, "_Tri_202603"},
      {kLogByPeriod | 7, "_Qua_202602"},
      {kLogByPeriod | 8, "_Sem_202602"},
      {kLogByPeriod | 9, "_A_2026"},
      {kLogByPeriod | 4, ""},
      {kLogByPeriod | 10, ""},
      {kLogByPeriod | 15, ""},
      {0, ""},
      {kLogRotateBySize, ""},
  };
  // Worked numbers for 14 August: two-month period (8-1)/2+1 = 4, three-month (8-1)/3+1 = 3,
  // four-month and six-month both 2. Codes 4, 10 and 15 give no suffix, and neither do flags
  // without kLogByPeriod.
  for (const auto& c : cases) EXPECT_EQ(PeriodSuffix(c.dwFlags, stAug), c.pszSuffix) << c.dwFlags;
  // Weeks start on Monday; 1 January 2026 is a Thursday.
  EXPECT_EQ(PeriodSuffix(kLogByPeriod | 1, LocalDate(2026, 1, 1)), "_S_202601");
  // 4 January is the Sunday that closes the partial first week, so it is still week 01; 5 January
  // starts week 02, and counting on gives 53 for 31 December.
  EXPECT_EQ(PeriodSuffix(kLogByPeriod | 1, LocalDate(2026, 1, 4)), "_S_202601");
  EXPECT_EQ(PeriodSuffix(kLogByPeriod | 1, LocalDate(2026, 1, 5)), "_S_202602");
  EXPECT_EQ(PeriodSuffix(kLogByPeriod | 1, LocalDate(2026, 12, 31)), "_S_202653");
  EXPECT_EQ(PeriodSuffix(kLogByPeriod | 5, LocalDate(2026, 1, 1)), "_Bi_202601");
  EXPECT_EQ(PeriodSuffix(kLogByPeriod | 8, LocalDate(2026, 6, 30)), "_Sem_202601");
  // Bit 10 wins over bit 9; bit 9 alone names the process start in UTC.
  EXPECT_EQ(PeriodSuffix(kLogByPeriod | kLogByProcessStart | 9, stAug), "_A_2026");
  // Process-start names use the start time in UTC in compact form; the date passed in plays no
  // part.
  const SSystemTime stStart = NCalendar::FromUnixTime(NSystem::ProcessStartTimeUtc());
  EXPECT_EQ(PeriodSuffix(kLogByProcessStart, stAug), "_" + NCalendar::FormatDateTimeCompact(stStart));
}

TEST_F(LogFileTest, DailyNameWithoutExistingFiles) {
  const SLogSettings settings{kLogDaily, 0, "logs/LOG_WS", "txt"};
  // The daily code gives _J_ plus the date, and with no matching file the sequence starts at
  // 00000000.
  EXPECT_EQ(LogFileName(m_sFolder.c_str(), settings, LocalDate(2026, 3, 5)),
            m_sFolder + "logs/LOG_WS_J_20260305_00000000.txt");
}

TEST_F(LogFileTest, HighestSequenceNumberWins) {
  for (const char* psz :
       {"logs/LOG_00000002.txt", "logs/LOG_0000000A.txt", "logs/LOG_00000003.txt", "logs/LOG_0000000Z.txt",
        "logs/LOG_000000FF.log", "logs/LOG_X_00000040.txt", "logs/LOG_000000010.txt"}) {
    Touch(psz);
  }
  const SLogSettings settings{0, 0, "logs/LOG", "txt"};
  // Only names made of stem_, exactly eight hexadecimal digits and the settings' extension count,
  // so 0Z, .log, the extra _X_ part and the nine-digit name are ignored; 0A beats 03 because the
  // digits are read as hexadecimal.
  EXPECT_EQ(LogFileName(m_sFolder.c_str(), settings), m_sFolder + "logs/LOG_0000000A.txt");
}

TEST_F(LogFileTest, RotationBySizeMovesToTheNextNumber) {
  // The second settings field of 1 gives a limit of 1048576 bytes. A file of exactly that size is
  // kept, and one byte more moves the name to 00000004.
  Touch("logs/LOG_WS_00000003.txt", 1048576);
  SLogSettings settings{kLogRotateBySize, 1, "logs/LOG_WS", "txt"};
  EXPECT_EQ(LogFileName(m_sFolder.c_str(), settings),
            m_sFolder + "logs/LOG_WS_00000003.txt");  // at the limit
  fs::resize_file(m_dir / "logs/LOG_WS_00000003.txt", 1048577);
  EXPECT_EQ(LogFileName(m_sFolder.c_str(), settings), m_sFolder + "logs/LOG_WS_00000004.txt");
  settings.dwFlags = 0;  // without bit 8 the size does not matter
  EXPECT_EQ(LogFileName(m_sFolder.c_str(), settings), m_sFolder + "logs/LOG_WS_00000003.txt");
}

TEST_F(LogFileTest, PatternCharactersInTheStemAreLiteral) {
  Touch("logs/a[1]_00000007.txt");
  Touch("logs/a1_00000009.txt");
  const SLogSettings settings{0, 0, "logs/a[1]", "txt"};
  // Brackets in the stem are matched literally, so a1_00000009 is not taken as a match for a[1].
  EXPECT_EQ(LogFileName(m_sFolder.c_str(), settings), m_sFolder + "logs/a[1]_00000007.txt");
}

TEST_F(LogFileTest, EntryLayoutWithoutHost) {
  const SLogSettings settings{0, 0, "logs/LOG", "txt"};
  WriteLogEntry("first", kUnknownLength, m_sFolder.c_str(), settings);
  NHostBridge::SetHostLabel("QUIRN 12.5");
  // An explicit length of 7 keeps the embedded NUL and cuts the trailing '!'. The label set just
  // before appears in brackets from this entry on.
  WriteLogEntry("sec\0ond!", 7, m_sFolder.c_str(), settings);
  // A null text with kUnknownLength still writes an entry, with an empty message.
  WriteLogEntry(nullptr, kUnknownLength, m_sFolder.c_str(), settings);
  const std::string sFile = m_sFolder + "logs/LOG_00000000.txt";
  const std::string sTid = std::to_string(NSystem::CurrentThreadId());
  const std::string sDate = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)";
  const std::regex rx(sDate + "\t\t\\{" + sTid + "\\}first\r\n" + sDate + "\t\\[QUIRN 12\\.5\\]\t\\{" + sTid +
                      "\\}sec\\x00ond\r\n" + sDate + "\t\\[QUIRN 12\\.5\\]\t\\{" + sTid + "\\}\r\n");
  const std::string sContent = Read(sFile);
  EXPECT_TRUE(std::regex_match(sContent, rx)) << sContent;
  struct stat st {};
  ASSERT_EQ(stat(sFile.c_str(), &st), 0);
  // The file is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFileTest, EntryUsesTheHostRegionalPictures) {
  CFakeHost host;
  CFakeRegional regional;
  regional.m_pszDate = "'D'yyyy";
  regional.m_pszTime = "'T'HH";
  host.m_context.m_pRegional = &regional;
  NHostBridge::SetHostServices(&host);
  const SLogSettings settings{0, 0, "logs/LOG", "txt"};
  WriteLogEntry("x", 1, m_sFolder.c_str(), settings);
  EXPECT_TRUE(std::regex_match(Read(m_sFolder + "logs/LOG_00000000.txt"),
                               std::regex(R"(D\d{4} T\d\d\t\t\{\d+\}x\r\n)")));
  // The entry releases the regional object and the host context it obtained exactly once each.
  EXPECT_EQ(regional.m_nReleases, 1);
  EXPECT_EQ(host.m_context.m_nReleases, 1);
}

TEST_F(LogFileTest, EntryFallsBackToTheHostDefaultRegionalSettings) {
  CFakeHost host;
  host.m_defaultRegional.m_pszDate = "'d='yy";
  host.m_defaultRegional.m_pszTime = "'t='mm";
  NHostBridge::SetHostServices(&host);
  const SLogSettings settings{0, 0, "logs/LOG", "txt"};
  // The context has no regional object here, so the host's default regional pictures are used, and
  // they are released once.
  WriteLogEntry("y", 1, m_sFolder.c_str(), settings);
  EXPECT_TRUE(std::regex_match(Read(m_sFolder + "logs/LOG_00000000.txt"),
                               std::regex(R"(d=\d\d t=\d\d\t\t\{\d+\}y\r\n)")));
  EXPECT_EQ(host.m_defaultRegional.m_nReleases, 1);
}

TEST_F(LogFileTest, UnwritableLocationIsSilent) {
  const SLogSettings settings{kLogDaily, 0, "missing/folder/LOG", "txt"};
  WriteLogEntry("lost", kUnknownLength, m_sFolder.c_str(), settings);
  // A null folder prefix is accepted too, and nothing is written.
  WriteLogEntry("lost", kUnknownLength, nullptr, settings);
  EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

TEST_F(LogFileTest, SettingsFromTheHostSetting) {
  SLogSettings settings;
  // For an existing folder the second argument is appended as the file name with txt as extension,
  // and the flags are copied as given.
  ASSERT_TRUE(MakeLogSettings((m_dir / "logs").string(), "LOG_WS", kLogDaily, settings));
  EXPECT_EQ(settings.sBaseName, (m_dir / "logs" / "LOG_WS").string());
  EXPECT_EQ(settings.sExtension, "txt");
  EXPECT_EQ(settings.dwFlags, kLogDaily);
  // Here the path itself names the file: it is split at its dot, and the second argument does not
  // appear in the result.
  ASSERT_TRUE(MakeLogSettings("journal/magento.log", "LOGMagento", 0, settings));
  EXPECT_EQ(settings.sBaseName, "journal/magento");
  EXPECT_EQ(settings.sExtension, "log");
  ASSERT_TRUE(MakeLogSettings("plain", "X", 0, settings));
  EXPECT_EQ(settings.sBaseName, "plain");
  EXPECT_EQ(settings.sExtension, "");
  // Without an extension the name has no trailing dot.
  EXPECT_EQ(LogFileName(m_sFolder.c_str(), settings), m_sFolder + "plain_00000000");
  // An empty path yields false.
  EXPECT_FALSE(MakeLogSettings("", "X", 0, settings));
}
