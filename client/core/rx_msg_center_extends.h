// Stream operators that raise messages or chain requests as values pass through a stream:
// notify on each value, or ask an id for a stream per value and merge the answers.
// A request nobody answers gives an empty inner stream, so the merged stream goes on.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "engine/rx/observable.h"

namespace game {

class RxMsgCenterExtends {
 public:
  using Unit = eng::rx::Unit;
  template <class T>
  using Stream = eng::rx::Observable<T>;

  // For each value: N(msg_id, args), then the value passes on unchanged.
  template <class T>
  static Stream<T> SendMsgOnly(const Stream<T>& source, std::string_view msg_id, MsgArgs args = {}) {
    return source.Do(
        [id = std::string(msg_id), args = std::move(args)](const T&) { MsgCenter::N(id, args); });
  }

  // For each value v: N(msg_id, [v]), then v passes on.
  template <class T>
  static Stream<T> SendMsgSelect(const Stream<T>& source, std::string_view msg_id) {
    return source.Do([id = std::string(msg_id)](const T& v) { MsgCenter::N(id, MsgArgs{v}); });
  }

  // For each value v: GAsObservable(msg_id, [v]), merged into one stream of empty values.
  template <class T>
  static Stream<Unit> SendMsgSelectMany(const Stream<T>& source, std::string_view msg_id) {
    return source.SelectMany(
        [id = std::string(msg_id)](const T& v) { return OrEmpty(MsgCenter::GAsObservable(id, MsgArgs{v})); });
  }
  // For each value: GAsObservable(msg_id, args), merged.
  template <class T>
  static Stream<Unit> SendMsgSelectMany(const Stream<T>& source, std::string_view msg_id, MsgArgs args) {
    return source.SelectMany([id = std::string(msg_id), args = std::move(args)](const T&) {
      return OrEmpty(MsgCenter::GAsObservable(id, args));
    });
  }
  // For each value: GAsObservable<TR>(msg_id), merged into a stream of TR.
  template <class T, class TR>
  static Stream<TR> SendMsgSelectMany(const Stream<T>& source, std::string_view msg_id) {
    return source.SelectMany(
        [id = std::string(msg_id)](const T&) { return OrEmpty(MsgCenter::GAsObservable<TR>(id)); });
  }

  // A stream of empty values: for each, GAsObservable<T>(msg_id), merged into a stream of T.
  template <class T>
  static Stream<T> SendMsgOnlySelectMany(const Stream<Unit>& source, std::string_view msg_id) {
    return source.SelectMany(
        [id = std::string(msg_id)](const Unit&) { return OrEmpty(MsgCenter::GAsObservable<T>(id)); });
  }
  // A stream of T: for each value, GAsObservable(msg_id), merged into a stream of empty values.
  template <class T>
  static Stream<Unit> SendMsgOnlySelectMany(const Stream<T>& source, std::string_view msg_id) {
    return source.SelectMany(
        [id = std::string(msg_id)](const T&) { return OrEmpty(MsgCenter::GAsObservable(id)); });
  }

  // A stream of empty values: for each, GAsObservable<T>(msg_id, args), merged.
  template <class T>
  static Stream<T> SendMsgSelectManyWithParam(const Stream<Unit>& source, std::string_view msg_id,
                                              MsgArgs args) {
    return source.SelectMany([id = std::string(msg_id), args = std::move(args)](const Unit&) {
      return OrEmpty(MsgCenter::GAsObservable<T>(id, args));
    });
  }

  // For each value v: GAsObservable(msg_id, [v, args[0], args[1], ...]), merged.
  template <class T>
  static Stream<Unit> SendMsgSelectManyCombine(const Stream<T>& source, std::string_view msg_id,
                                               MsgArgs args) {
    return source.SelectMany([id = std::string(msg_id), args = std::move(args)](const T& v) {
      return OrEmpty(MsgCenter::GAsObservable(id, args.Prepended(v)));
    });
  }

 private:
  template <class T>
  static Stream<T> OrEmpty(Stream<T> s) {
    return s.IsNull() ? eng::rx::Empty<T>() : std::move(s);
  }
};

}  // namespace game
