// Cursor moves, saved positions and the errors they leave.
#include <gtest/gtest.h>

#include "tests/json/jsontest.h"

using namespace NJSON;
using NJsonTest::Message;

namespace {

// The root object has five members. "Name" and "name" differ only in case, "list" is a
// three-element array, "empty" is an object without members, and "x" is a boolean. SetUp parses it
// anew for every test.
class JsonCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_doc.bParse("{\"Name\":\"N\",\"name\":\"n\",\"list\":[10,20,30],\"empty\":{},\"x\":true}"));
  }
  void EnterRoot() { ASSERT_TRUE(m_doc.bFindElem() && m_doc.bIntoElem()); }
  std::uint32_t Code() const { return m_doc.GetLastError().dwErrorCode(); }
  const std::string& Text() const { return m_doc.GetLastError().sErrorMessage(); }
  CJSON m_doc;
};

TEST_F(JsonCursor, WalksIntoAndOutOfContainers) {
  // Before any find nothing is current, so there is no name and no child count.
  EXPECT_EQ(m_doc.pszGetName(), nullptr);
  EXPECT_EQ(m_doc.nGetChildCount(), 0);
  ASSERT_TRUE(m_doc.bFindElem());  // the root
  EXPECT_TRUE(m_doc.bIsObject());
  EXPECT_STREQ(m_doc.pszGetName(), "");
  EXPECT_EQ(m_doc.nGetChildCount(), 5);
  ASSERT_TRUE(m_doc.bIntoElem());
  // Entering leaves no child current, so the count still answers for the entered object.
  EXPECT_EQ(m_doc.nGetChildCount(), 5);  // of the container while nothing is current
  ASSERT_TRUE(m_doc.bFindElem("list"));
  EXPECT_TRUE(m_doc.bIsArray());
  ASSERT_TRUE(m_doc.bIntoElem());
  std::vector<std::int64_t> aValues;
  while (m_doc.bFindElem()) {
    std::int64_t n = 0;
    ASSERT_TRUE(m_doc.bGetInt64(n));
    aValues.push_back(n);
  }
  EXPECT_EQ(aValues, (std::vector<std::int64_t>{10, 20, 30}));
  // The loop ends when bFindElem runs past 30, and that failure is what sets kErrNotFound.
  EXPECT_EQ(Code(), kErrNotFound);
  // The end of a walk names the container, however late the text is read.
  EXPECT_TRUE(m_doc.bHasError());
  EXPECT_EQ(Text(), Message(kMsgFindElem, "") + "\r\n" + Message(kMsgMemberNotIn, "", "list"));
  EXPECT_EQ(Text(), Message(kMsgFindElem, "") + "\r\n" + Message(kMsgMemberNotIn, "", "list"));
  // Leaving the array makes the array itself current again, so the walk resumes among the root's
  // members.
  ASSERT_TRUE(m_doc.bOutOfElem());
  EXPECT_STREQ(m_doc.pszGetName(), "list");
  ASSERT_TRUE(m_doc.bFindElem());  // the next sibling
  EXPECT_STREQ(m_doc.pszGetName(), "empty");
  ASSERT_TRUE(m_doc.bOutOfElem());
  EXPECT_TRUE(m_doc.bIsObject());
  // The root has no parent to leave into, which fails with kErrCursor.
  EXPECT_FALSE(m_doc.bOutOfElem());
  EXPECT_EQ(Code(), kErrCursor);
  EXPECT_EQ(Text(), Message(kMsgOutOfElem, kMsgNoCurrentNode));
  // A walk's end followed by another failure reports the later one only.
  ASSERT_TRUE(m_doc.bIntoElem());
  while (m_doc.bFindElem()) {
  }
  // Index 9 is past the root's five members, so this failure replaces the not-found message left
  // by the loop.
  EXPECT_FALSE(m_doc.bGoToChild(9));
  EXPECT_EQ(Code(), kErrCursor);
  EXPECT_EQ(Text().find(Message(kMsgMemberNotIn, "", "")), std::string::npos);
  EXPECT_TRUE(m_doc.bOutOfElem());
  EXPECT_FALSE(m_doc.bHasError());
  EXPECT_EQ(Code(), 0u);
}

TEST_F(JsonCursor, NameSearchIsExactAndMovesForward) {
  EnterRoot();
  ASSERT_TRUE(m_doc.bFindElem("name"));
  EXPECT_EQ(m_doc.GetValue().sText(), "n");  // not "Name", which came first
  // The search goes forward from "name", the second member, so "Name" at index 0 is not reached.
  EXPECT_FALSE(m_doc.bFindElem("Name"));     // behind the cursor
  EXPECT_EQ(Code(), kErrNotFound);
  EXPECT_EQ(Text(), Message(kMsgFindElem, "Name") + "\r\n" + Message(kMsgMemberNotIn, "Name", ""));
  EXPECT_STREQ(m_doc.pszGetName(), "name");  // a failed search leaves the cursor
  // With true, "Name" behind the cursor is found, so the search starts again at the first member.
  // "NAME" still fails because matching stays exact.
  ASSERT_TRUE(m_doc.bFindElem("Name", true));
  EXPECT_EQ(m_doc.GetValue().sText(), "N");
  EXPECT_FALSE(m_doc.bFindElem("NAME", true));
}

TEST_F(JsonCursor, GoToChildAndResetChildPos) {
  EnterRoot();
  // Indexes count from 0: 4 is the fifth member, and 5 or -1 fall outside.
  ASSERT_TRUE(m_doc.bGoToChild(4));
  EXPECT_STREQ(m_doc.pszGetName(), "x");
  EXPECT_FALSE(m_doc.bGoToChild(5));
  EXPECT_EQ(Code(), kErrCursor);
  // The message carries the index as text, with an empty container name for the root.
  EXPECT_EQ(Text(), Message(kMsgIndexOutOfRange, "5", ""));
  EXPECT_FALSE(m_doc.bGoToChild(-1));
  // After the reset nothing is current, so the next bFindElem starts from the first member.
  ASSERT_TRUE(m_doc.bResetChildPos());
  EXPECT_EQ(m_doc.pszGetName(), nullptr);
  ASSERT_TRUE(m_doc.bFindElem());
  EXPECT_STREQ(m_doc.pszGetName(), "Name");
  ASSERT_TRUE(m_doc.bFindElem("empty"));
  ASSERT_TRUE(m_doc.bIntoElem());
  // An object without members has no child position to reset. The later index message names
  // "empty" as the container.
  EXPECT_FALSE(m_doc.bResetChildPos());
  EXPECT_EQ(Code(), kErrNoChildren);
  EXPECT_EQ(Text(), Message(kMsgResetChildPos));
  EXPECT_FALSE(m_doc.bGoToChild(0));
  EXPECT_EQ(Text(), Message(kMsgIndexOutOfRange, "0", "empty"));
}

TEST_F(JsonCursor, IntoElemNeedsAContainer) {
  EXPECT_FALSE(m_doc.bIntoElem());
  EXPECT_EQ(Code(), kErrCursor);
  EXPECT_EQ(Text(), Message(kMsgIntoElem, kMsgNoCurrentNode));
  EnterRoot();
  ASSERT_TRUE(m_doc.bFindElem("x"));
  EXPECT_FALSE(m_doc.bIntoElem());
  EXPECT_EQ(Text(), Message(kMsgIntoElem, kMsgNotContainer));
  EXPECT_TRUE(m_doc.bIsValue());  // and every operation clears the last error
  EXPECT_FALSE(m_doc.bHasError());
  EXPECT_TRUE(m_doc.GetLastError().bIsEmpty());
}

TEST(JsonCursorEmpty, EveryMoveFailsWithoutADocument) {
  CJSON doc;
  // A default CJSON holds no document, so no kind test holds and the value is empty.
  EXPECT_FALSE(doc.bIsArray() || doc.bIsObject() || doc.bIsValue());
  EXPECT_TRUE(doc.GetValue().bIsEmpty());
  EXPECT_FALSE(doc.bFindElem());
  EXPECT_EQ(doc.GetLastError().sErrorMessage(), Message(kMsgFindElem, kMsgNoDocument));
  EXPECT_FALSE(doc.bIntoElem());
  EXPECT_FALSE(doc.bOutOfElem());
  EXPECT_FALSE(doc.bResetChildPos());
  EXPECT_FALSE(doc.bGoToChild(0));
  EXPECT_EQ(doc.GetLastError().dwErrorCode(), kErrCursor);
  EXPECT_FALSE(doc.bGoToPath("a", true));
  // Path failures carry their own code, kErrPath, rather than kErrCursor.
  EXPECT_EQ(doc.GetLastError().dwErrorCode(), kErrPath);
}

TEST_F(JsonCursor, SavedPositions) {
  EnterRoot();
  ASSERT_TRUE(m_doc.bFindElem("list"));
  ASSERT_TRUE(m_doc.bIntoElem());
  ASSERT_TRUE(m_doc.bGoToChild(1));
  // The name is saved with the second list element, index 1.
  ASSERT_TRUE(m_doc.bSavePos("second"));
  ASSERT_TRUE(m_doc.bGoToPath("/x", true));
  // Restoring after the jump to /x brings back element 20 together with its index, so the walk
  // continues at 30.
  ASSERT_TRUE(m_doc.bRestorePos("second"));
  EXPECT_EQ(m_doc.GetValue().sText(), "20");
  ASSERT_TRUE(m_doc.bFindElem());  // the walk goes on from the restored index
  EXPECT_EQ(m_doc.GetValue().sText(), "30");
  ASSERT_TRUE(m_doc.bOutOfElem());
  EXPECT_STREQ(m_doc.pszGetName(), "list");
  m_doc.RemoveSavedPos("second");
  // Once removed, the name restores nothing, just like one never saved. Both failures leave the
  // cursor on "list".
  EXPECT_FALSE(m_doc.bRestorePos("second"));
  EXPECT_FALSE(m_doc.bRestorePos("never saved"));
  EXPECT_STREQ(m_doc.pszGetName(), "list");
}

// The container's index in its parent comes from the tree, so clearing the
// index stack cannot send bOutOfElem elsewhere.
TEST_F(JsonCursor, OutOfElemAfterClearSavedPos) {
  ASSERT_TRUE(m_doc.bGoToPath("/list", true));
  ASSERT_TRUE(m_doc.bIntoElem());
  m_doc.ClearSavedPos();
  ASSERT_TRUE(m_doc.bOutOfElem());
  // After leaving, "list" is current at index 2 of the root, so the next member is "empty".
  ASSERT_TRUE(m_doc.bFindElem());
  EXPECT_STREQ(m_doc.pszGetName(), "empty");
}

}  // namespace
