# The type stub of lodeminer, for editors and type checkers; the docstrings are in __init__.py.
import os
from typing import (Any, BinaryIO, Dict, Hashable, Iterable, List, Literal, NamedTuple,
                    Optional, Sequence, Tuple, Union, overload)

import pandas

__all__ = ["mine", "forge", "Rule", "Rules", "LodeminerWarning"]

__version__: str

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Data = Union[_Path, bytes, bytearray, memoryview, BinaryIO, Iterable[Iterable[str]],
              pandas.DataFrame]
_Ratio = Union[float, int, str]
_ListEntries = Union[_Path, Sequence[Tuple[str, int]]]

class LodeminerWarning(UserWarning): ...

class Rule(NamedTuple):
    class_name: str
    items: Tuple[str, ...]

class Rules(Sequence[Rule]):
    @property
    def transactions(self) -> int: ...
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Rule: ...
    @overload
    def __getitem__(self, index: slice) -> List[Rule]: ...
    @overload
    def __getitem__(self, index: str) -> Rule: ...
    def __contains__(self, value: object) -> bool: ...
    def text(self) -> str: ...
    def records(self) -> List[Dict[str, Any]]: ...
    def to_frame(self) -> pandas.DataFrame: ...
    def svg(self) -> str: ...
    def _repr_svg_(self) -> str: ...
    def html(self) -> str: ...
    def _repr_html_(self) -> str: ...

def mine(
    data: _Data,
    classes: Optional[Union[_Path, Sequence[str]]] = ...,
    *,
    class_names: Optional[Union[str, Sequence[str]]] = ...,
    support: _Ratio = ...,
    slice: Union[int, Literal["all"]] = ...,
    title: Optional[str] = ...,
    min_lift: Optional[_Ratio] = ...,
    min_confidence: Optional[_Ratio] = ...,
    min_count: Optional[int] = ...,
    min_slices: Optional[int] = ...,
    top: Optional[int] = ...,
    rank_by: Literal["lift", "confidence", "count", "class_given_item", "leverage",
                     "conviction"] = ...,
    class_record: bool = ...,
    delimiter: str = ...,
    threads: Optional[int] = ...,
    quiet: bool = ...,
    item: Optional[Hashable] = ...,
    transaction: Optional[Union[Hashable, List[Hashable], Tuple[Hashable, ...]]] = ...,
    class_column: Optional[Hashable] = ...,
    header: bool = ...,
    sorted: bool = ...,
) -> Rules: ...
@overload
def forge(size: int, classes: _ListEntries, entities: _ListEntries, *, seed: int,
          path: None = ...) -> List[List[str]]: ...
@overload
def forge(size: int, classes: _ListEntries, entities: _ListEntries, *, seed: int,
          path: _Path) -> None: ...
