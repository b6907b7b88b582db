/*
 * Checks the operator table and the lookup that reads it. The table is a plain array ending at a
 * row whose type is zero: one test walks it to that terminator and checks each row's shape.
 * Another looks up pairs of token and type and compares the address it gets with a fixed row. The
 * last expects a key_error, with the quoted token as its text, for pairs that have no row.
 */
#include <cstring>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/sl/operator.h"

using namespace Qor::GL::SL;

TEST(OperatorTest, TableShape)
{
	unsigned rows = 0;
	const Operator* op = Operator::operators;
	// op is declared outside the loop because the checks after it read the terminator row it stops
	// on.
	for(; op->type; ++op, ++rows)
	{
		std::size_t len = std::strlen(op->token);
		EXPECT_GE(len, 1U);
		EXPECT_LE(len, 3U);
		if(len==3)
		{
			EXPECT_TRUE(!std::strcmp(op->token, "<<=") || !std::strcmp(op->token, ">>=")) << op->token;
		}
		EXPECT_GE(op->precedence, 2);
		EXPECT_LE(op->precedence, 17);
	}
	EXPECT_EQ(43U, rows);
	EXPECT_STREQ("", op->token);
	EXPECT_STREQ("", op->closing_token);
	EXPECT_EQ(18, op->precedence);
	EXPECT_EQ(0U, static_cast<unsigned>(op->type));
}

TEST(OperatorTest, Lookup)
{
	struct Row
	{
		const char* token;
		Operator::Type type;
		unsigned precedence;
		Operator::Associativity assoc;
		const char* closing;
		unsigned row;
	};
	// The same token may stand in several rows, so the type takes part in the choice: "++" is row
	// 4 as POSTFIX and row 6 as PREFIX.
	const Row rows[] =
	{
		{ "[", Operator::BINARY, 2, Operator::LEFT_TO_RIGHT, "]", 1 },
		{ "(", Operator::POSTFIX, 2, Operator::LEFT_TO_RIGHT, ")", 2 },
		{ "++", Operator::POSTFIX, 2, Operator::LEFT_TO_RIGHT, "", 4 },
		{ "++", Operator::PREFIX, 3, Operator::RIGHT_TO_LEFT, "", 6 },
		{ "-", Operator::PREFIX, 3, Operator::RIGHT_TO_LEFT, "", 9 },
		{ "*", Operator::BINARY, 4, Operator::ASSOCIATIVE, "", 12 },
		{ "/", Operator::BINARY, 4, Operator::LEFT_TO_RIGHT, "", 13 },
		{ "-", Operator::BINARY, 5, Operator::LEFT_TO_RIGHT, "", 16 },
		{ "^^", Operator::BINARY, 13, Operator::ASSOCIATIVE, "", 29 },
		{ "?", Operator::TERNARY, 15, Operator::RIGHT_TO_LEFT, ":", 31 },
		{ ">>=", Operator::BINARY, 16, Operator::RIGHT_TO_LEFT, "", 39 },
		{ ",", Operator::BINARY, 17, Operator::LEFT_TO_RIGHT, "", 43 },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.token);
		const Operator& op = Operator::get_operator(r.token, r.type);
		// Rows count from 1, so row 12 is operators[11]. Moving or inserting a table row fails
		// here even if its contents are right.
		EXPECT_EQ(&Operator::operators[r.row-1], &op);
		EXPECT_EQ(r.precedence, op.precedence);
		EXPECT_EQ(r.assoc, op.assoc);
		EXPECT_STREQ(r.closing, op.closing_token);
	}
}

TEST(OperatorTest, MissingOperatorsThrowKeyError)
{
	const std::pair<const char*, Operator::Type> missing[] =
	{
		{ "[", Operator::POSTFIX }, { "++", Operator::BINARY }, { "", Operator::BINARY }, { "", Operator::PREFIX },
		{ "<<<", Operator::BINARY }
	};
	for(const auto& m: missing)
	{
		try
		{
			Operator::get_operator(m.first, m.second);
			ADD_FAILURE() << "no error for '" << m.first << "'";
		}
		catch(const Qor::key_error& e)
		{
			EXPECT_EQ(std::string("\"")+m.first+"\"", e.what());
		}
	}
}
