Create or Replace View EMP_V2  AS select * from emp
